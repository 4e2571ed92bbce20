// Whole files as text: reading one, saving one so that no reader ever sees half of it, and
// making an output folder. Every file the tool reads or writes, XML or not, goes through
// these, so a file fault reads the same whatever the file holds.
#pragma once

#include "fileio/error_context.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace segscore {

// The largest input text read whole unless a run sets another (setMaxInputFileBytes, from its
// memory budget or --max-input-size): far above any page file (a page of 100,000 regions is
// some 30 MB).
inline constexpr std::size_t kDefaultMaxInputFileBytes = std::size_t{256} << 20;

// The largest input text read whole: kDefaultMaxInputFileBytes until set. The setting holds
// for the whole process, every thread.
std::size_t maxInputFileBytes();
void setMaxInputFileBytes(std::size_t bytes);

// The bytes of the file at path. Only a regular file is read (a FIFO or a device would block
// or never end), and one of at most maxBytes. Throws FileReadError "<path>: cannot
// open: <system's reason>" (or "cannot read: ..."), "<path>: not a regular file (a FIFO)"
// or "<path>: 300000000 bytes, more than the 268435456 a file may have (--max-input-size)"
// otherwise.
std::string readFileText(const std::string& path, std::size_t maxBytes = maxInputFileBytes());

// text without the UTF-8 byte-order mark it may begin with, which some editors and writers put
// before any text file (a JSON or TSV file as much as XML).
inline std::string_view withoutByteOrderMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// As readFileText, except that when nothing exists at path it returns false and leaves
// text as it was; true when the file was read.
bool readFileTextIfPresent(const std::string& path, std::string& text,
                           std::size_t maxBytes = maxInputFileBytes());

// Calls line with each line of the file at path, without its "\n", in order, reading the file a
// piece at a time so that its size has no limit; a last line without its "\n" (a torn write)
// is passed with ended false. Returns false, calling nothing, when nothing exists at path.
// Throws FileReadError as readFileText does, and what line throws.
bool forEachFileLine(const std::string& path,
                     const std::function<void(std::string_view line, bool ended)>& line);

// A regular file open for reading at any offset, closed when it goes: for readers that need
// a few bytes of a large file (an image's header and resolution) rather than all of it.
class RegularFile {
 public:
  // Opens the file at path. Throws FileReadError as readFileText does: "<path>: cannot open:
  // <system's reason>", "<path>: not a regular file (a FIFO)".
  explicit RegularFile(const std::string& path);
  // As above, except that when nothing exists at path, present is false and nothing is open.
  RegularFile(const std::string& path, bool& present);
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // The file's size in bytes when it was opened.
  std::uint64_t size() const { return size_; }
  // Reads up to count bytes from offset into out; returns how many there were (fewer at the
  // end of the file). Throws FileReadError "<path>: cannot read: <system's reason>".
  std::size_t readAt(std::uint64_t offset, std::size_t count, char* out) const;

 private:
  bool openIfPresent();

  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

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

// Content given piece by piece, for a file too large to hold whole first: a ContentWriter
// hands every piece of the file, in order, to the sink it is called with. It may be called
// more than once (a save that falls back to a named temporary file writes again), and must
// give the same content each time.
using ContentSink = std::function<void(std::string_view piece)>;
using ContentWriter = std::function<void(const ContentSink& sink)>;

// writeFileAtomically for content written piece by piece; fails and keeps path as that does.
void writeFileAtomically(const std::string& path, const ContentWriter& content);

// writeFileAtomically's way on a file system without unnamed files: content goes to the
// named temporary file from the start. Alone it removes no earlier temporaries. Callable
// anywhere, so that this way can be tried on a file system that has unnamed files.
void writeFileThroughNamedTemporary(const std::string& path, const std::string& content);
void writeFileThroughNamedTemporary(const std::string& path, const ContentWriter& content);

// Makes the folder and its parents when missing; a folder that exists is no failure. Throws
// std::runtime_error "<dir>: cannot make the folder: <reason>" when it cannot.
void makeFolder(const std::string& dir);

}  // namespace segscore
