// The hidden temporary files that saves make beside their targets: their names, which tell
// the machine and the process that made each one, and the removal of those that a killed
// process left behind.
//
// A temporary file is named ".BASE.tmp-PID@HOST-N-A": BASE the target's name (at most 100
// bytes of it), PID the process, HOST this machine's name and PID namespace as thisHostTag
// writes them, N a counter of the process and A the attempt. A folder shared by several
// machines (NFS) or containers holds the temporaries of all of them; a PID means something
// only in its own machine's PID namespace, so only this one's are ever removed, and only
// when their process has ended.
#pragma once

#include <optional>
#include <string>

namespace segscore {

// A machine's name as it stands in a temporary file's name: letters, digits, '-' and '.' as
// they are, any other byte as '_' and two lowercase hex digits ("a_b" becomes "a_5fb"), so
// that it holds no '@' and two names never read the same. At most 64 characters: a longer
// one is cut after whole bytes and closed with a bare '_', as is "unknown_" for an empty
// name; whole is false for those, which may stand for several machines.
struct HostTag {
  std::string text;
  bool whole = false;
};
HostTag hostTagOf(const std::string& hostName);

// hostTagOf this machine's name (gethostname) and, where /proc tells it, its PID namespace
// ("node7:4026531836"), taken once per process.
const HostTag& thisHostTag();

// A new name for a temporary file beside path ("dir/.report.xml.tmp-812@node7-0-0"), distinct
// across the threads and processes of every machine; the last word on uniqueness is O_EXCL
// (or linkat's EEXIST) in the caller, which tries again with attempt + 1.
std::string temporaryPathBeside(const std::string& path, unsigned attempt);

// The machine and process whose temporary file name is, when name is exactly of the form
// ".BASE.tmp-PID@HOST-N-A" (a BASE of 1 to 100 bytes, decimal numbers without leading
// zeros, a PID from 1, a HOST as hostTagOf writes one); nothing for any other name.
struct TemporaryOwner {
  int pid = 0;
  std::string host;
};
std::optional<TemporaryOwner> temporaryFileOwner(const std::string& name);

// Removes from dir the regular files named as this machine's temporaries whose process no
// longer runs (kill(pid, 0) fails with ESRCH). Leaves every other entry: other machines'
// temporaries, those of running processes (this one's included) and any other name. Best
// effort: a folder that cannot be listed, or a file that cannot be removed, is passed over
// in silence; never throws.
void removeStaleTemporaryFiles(const std::string& dir) noexcept;

// removeStaleTemporaryFiles(dir) the first time it is called for dir in this process, and
// nothing on later calls, so that saving thousands of files into one folder lists it once.
// Safe for several threads at once; dir is taken as spelled ("" is ".").
void removeStaleTemporaryFilesOnce(const std::string& dir) noexcept;

}  // namespace segscore
