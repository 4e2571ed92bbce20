// Whole files as text: reading one, saving one so that no reader ever sees half of it, and
// making an output folder. Every file the tool reads or writes, XML or not, goes through
// these, so a file fault reads the same whatever the file holds.
#pragma once

#include "fileio/error_context.h"

#include <cstddef>
#include <string>

namespace segscore {

// The largest input text read whole: far above any page file (a page of 100,000 regions is
// some 30 MB) and below what would exhaust a worker's memory.
inline constexpr std::size_t kMaxInputFileBytes = std::size_t{256} << 20;

// The bytes of the file at path. Only a regular file is read (a FIFO or a device would block
// or never end), and one of at most maxBytes. Throws FileReadError "<path>: cannot
// open: <system's reason>" (or "cannot read: ..."), "<path>: not a regular file (a FIFO)"
// or "<path>: 300000000 bytes, more than the 268435456 a file may have" otherwise.
std::string readFileText(const std::string& path, std::size_t maxBytes = kMaxInputFileBytes);

// As readFileText, except that when nothing exists at path it returns false and leaves
// text as it was; true when the file was read.
bool readFileTextIfPresent(const std::string& path, std::string& text,
                           std::size_t maxBytes = kMaxInputFileBytes);

// Throws FileReadError "<path>: not a regular file (a folder)" (a FIFO, a device, a
// socket) when something other than a regular file is at path, or "<path>: <system's
// reason>" when it cannot be looked at ("No such file or directory", "Too many levels of
// symbolic links"). Symbolic links are followed.
void requireRegularFile(const std::string& path);

// Writes content to path by way of a temporary file in the same folder (created afresh
// with mode 0666 less the umask, flushed to disk, then renamed into place). The temporary
// file has no name until it is complete where the file system allows (O_TMPFILE), and then
// a hidden one, ".NAME.tmp-PID@HOST-N-A" (temporary_files.h), only until the rename; where it
// does not, it is written under that name from the start. A process killed in between leaves
// that file behind: the first save into a folder in each process removes those of this
// machine whose process has ended, never failing the save for it. Throws
// std::runtime_error "<path>: cannot save: <system's reason>" when the file cannot be
// written; path then keeps its earlier content (or stays absent) and no temporary file is
// left behind. Safe for several threads writing different files in one folder at once.
void writeFileAtomically(const std::string& path, const std::string& content);

// writeFileAtomically's way on a file system without unnamed files: content goes to the
// named temporary file from the start. Alone it removes no earlier temporaries. Callable
// anywhere, so that this way can be tried on a file system that has unnamed files.
void writeFileThroughNamedTemporary(const std::string& path, const std::string& content);

// Makes the folder and its parents when missing; a folder that exists is no failure. Throws
// std::runtime_error "<dir>: cannot make the folder: <reason>" when it cannot.
void makeFolder(const std::string& dir);

}  // namespace segscore
