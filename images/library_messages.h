// The image library and its codecs write their own lines on standard error ("libpng error:
// Read Error", "imread_('page.png'): can't read data: ..."). The tool reports each failure in
// one line of its own, so those lines are caught, per thread, while the library works, and
// their reason goes into the tool's line instead.
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <string>

namespace segscore {

// Routes the C stream stderr and std::cerr through a writer that, on a thread inside
// captureLibraryMessages, keeps what is written and, on any other thread, writes it to file
// descriptor 2 at once, unbuffered (so a crash message still gets out). Call once, early in
// main, before other threads start; without it captureLibraryMessages catches nothing.
void installLibraryMessageCapture();

// Runs work and returns what it wrote on standard error on this thread.
std::string captureLibraryMessages(const std::function<void()>& work);

// What an exception of the image library says to a user: its description and the function
// that refused ("Insufficient memory in OutOfMemoryError"); for a failed check of its own, an
// assertion whose text ("size.width > 0") says nothing to a user, "a check of the image
// library failed in validateInputImageSize".
std::string imageLibraryFault(const cv::Exception& error);

}  // namespace segscore
