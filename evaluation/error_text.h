// The one place where a failure becomes text for the user.
#pragma once

#include <exception>
#include <string>

namespace segscore {

// The failure's message on one line: the image library's long texts are cut to their
// description, line breaks become blanks; running out of memory (std::bad_alloc) is told
// with the options that bound what a page takes.
std::string describeError(const std::exception& error);

// text on one line: each line break, with the blanks around it and the "> " that the image
// library puts before every line of a description of several lines, becomes one blank;
// blanks and such a "> " at either end go.
std::string oneLine(const std::string& text);

}  // namespace segscore
