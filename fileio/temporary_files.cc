#include "fileio/temporary_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;

namespace {

// The longest each field of a name may be. A whole name has at most 196 bytes, well within
// NAME_MAX (255): 1 + 100 + ".tmp-" + 10 + "@" + 64 + "-" + 10 + "-" + 3 (attempts stop at
// 100).
constexpr std::size_t kMaxBaseBytes = 100;
constexpr std::size_t kMaxHostTag = 64;
constexpr std::size_t kMaxNumberDigits = 10;

bool isHostByteKept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether text is a host tag as hostTagOf writes one: kept bytes and escapes, and a cut
// one's closing '_'.
bool isHostTagText(std::string_view text) {
  if (text.empty() || text.size() > kMaxHostTag) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHostByteKept(text[i])) continue;
    if (text[i] != '_') return false;
    if (i + 1 == text.size()) return true;
    if (i + 2 >= text.size() || !isLowerHexDigit(text[i + 1]) || !isLowerHexDigit(text[i + 2]))
      return false;
    i += 2;
  }
  return true;
}

// Takes a decimal number without leading zeros, preceded by separator, off the end of text;
// nothing (text as it was) when text does not end so.
std::optional<unsigned long long> takeTrailingNumber(std::string_view& text, char separator) {
  const std::size_t at = text.rfind(separator);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(at + 1);
  if (digits.empty() || digits.size() > kMaxNumberDigits) return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  unsigned long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  text = text.substr(0, at);
  return value;
}

// The names in dir that are this machine's temporaries of processes that have ended.
std::vector<std::string> staleNamesIn(DIR* folder, const std::string& host) {
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(folder)) {
    const std::optional<TemporaryOwner> owner = temporaryFileOwner(entry->d_name);
    if (!owner || owner->host != host) continue;
    if (::kill(owner->pid, 0) == 0 || errno != ESRCH) continue;  // EPERM: it runs
    stale.emplace_back(entry->d_name);
  }
  return stale;
}

}  // namespace

HostTag hostTagOf(const std::string& hostName) {
  if (hostName.empty()) return HostTag{"unknown_", false};
  // Each byte's piece: itself or its escape.
  std::vector<std::string> pieces;
  std::size_t length = 0;
  for (const char c : hostName) {
    static const char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    pieces.push_back(isHostByteKept(c) ? std::string(1, c)
                                       : std::string{'_', kHex[byte >> 4], kHex[byte & 15]});
    length += pieces.back().size();
  }
  std::string text;
  if (length <= kMaxHostTag) {
    for (const std::string& piece : pieces) text += piece;
    return HostTag{text, true};
  }
  // Whole pieces up to one short of the bound, then the '_' that no whole tag ends with.
  for (const std::string& piece : pieces) {
    if (text.size() + piece.size() > kMaxHostTag - 1) break;
    text += piece;
  }
  return HostTag{text + "_", false};
}

const HostTag& thisHostTag() {
  static const HostTag tag = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return hostTagOf("");
    // Containers may share a host name but not their PIDs: the PID namespace goes with the
    // name ("node7:4026531836"), so that one never takes another's running process for ended.
    char link[64] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    const std::string ns(link, length > 0 ? static_cast<std::size_t>(length) : 0);
    const std::size_t open = ns.find('['), close = ns.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open + 2)
      return hostTagOf(name);
    return hostTagOf(std::string(name) + ":" + ns.substr(open + 1, close - open - 1));
  }();
  return tag;
}

std::string temporaryPathBeside(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const fs::path target(path);
  const std::string base = target.filename().string().substr(0, kMaxBaseBytes);
  const std::string name = "." + base + ".tmp-" + std::to_string(::getpid()) + "@" +
                           thisHostTag().text + "-" + std::to_string(counter++) + "-" +
                           std::to_string(attempt);
  return (target.parent_path() / name).string();
}

std::optional<TemporaryOwner> temporaryFileOwner(const std::string& name) {
  std::string_view rest = name;
  if (!takeTrailingNumber(rest, '-') || !takeTrailingNumber(rest, '-')) return std::nullopt;
  const std::size_t at = rest.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(at + 1);
  if (!isHostTagText(host)) return std::nullopt;
  rest = rest.substr(0, at);
  const std::optional<unsigned long long> pid = takeTrailingNumber(rest, '-');
  if (!pid || *pid == 0 || *pid > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
  constexpr std::string_view kMark = ".tmp";
  if (rest.size() < 1 + 1 + kMark.size() || rest.size() > 1 + kMaxBaseBytes + kMark.size() ||
      rest.front() != '.' || rest.substr(rest.size() - kMark.size()) != kMark)
    return std::nullopt;
  return TemporaryOwner{static_cast<int>(*pid), std::string(host)};
}

void removeStaleTemporaryFiles(const std::string& dir) noexcept {
  const HostTag& host = thisHostTag();
  if (!host.whole) return;  // a cut name might be another machine's
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.empty() ? "." : dir.c_str()),
                                                   ::closedir);
  if (!folder) return;
  try {
    const int fd = ::dirfd(folder.get());
    for (const std::string& name : staleNamesIn(folder.get(), host.text)) {
      // Only files: a folder or a link of that name is not one of these temporaries.
      struct stat info;
      if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        ::unlinkat(fd, name.c_str(), 0);
    }
  } catch (...) {
    // Out of memory while listing: the temporaries wait for a later run.
  }
}

void removeStaleTemporaryFilesOnce(const std::string& dir) noexcept {
  // Never destroyed: a worker thread may still be saving while the process exits.
  static std::mutex* const guard = new std::mutex;
  static std::set<std::string>* const listed = new std::set<std::string>;
  const std::string key = dir.empty() ? "." : dir;
  try {
    {
      std::lock_guard<std::mutex> lock(*guard);
      if (!listed->insert(key).second) return;
    }
    removeStaleTemporaryFiles(key);
  } catch (...) {
    // Out of memory: no cleaning this time.
  }
}

}  // namespace segscore
