// Whole files as text: reading one, saving one so that no reader ever sees half of it, and
// making an output folder. Every file the tool reads or writes, XML or not, goes through
// these, so a file fault reads the same whatever the file holds.
#pragma once

#include <string>

// The bytes of the file at path. Throws std::runtime_error "<path>: cannot open: <system's
// reason>" (or "cannot read: ...") when they cannot be read.
std::string readFileText(const std::string& path);

// As readFileText, except that when nothing exists at path it returns false and leaves
// text as it was; true when the file was read.
bool readFileTextIfPresent(const std::string& path, std::string& text);

// Writes content to path by way of a temporary file in the same folder (created afresh
// with mode 0666 less the umask, flushed to disk, then renamed into place). Throws
// std::runtime_error "<path>: cannot save: <system's reason>" when the file cannot be
// written; path then keeps its earlier content (or stays absent) and no temporary file is
// left behind. Safe for several threads writing different files in one folder at once.
void writeFileAtomically(const std::string& path, const std::string& content);

// Makes the folder and its parents when missing; a folder that exists is no failure. Throws
// std::runtime_error "<dir>: cannot make the folder: <reason>" when it cannot.
void makeFolder(const std::string& dir);
