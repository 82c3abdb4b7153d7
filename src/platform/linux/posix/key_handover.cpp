#include "platform/key_handover.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace mentovo {
namespace {

// Far more than any access key; the rest of a larger pipe is not read.
constexpr std::size_t kKeyLimit = 4096;

std::optional<int> fd_named_by(std::string_view arg) {
  std::string_view digits = arg.substr(kAccessKeyFdArg.size());
  int fd = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || fd < 3) {
    return std::nullopt;
  }
  return fd;
}

}  // namespace

std::optional<int> key_handover_pipe(std::string_view key) {
  if (key.empty() || key.size() > kKeyLimit) return std::nullopt;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  // A key fits the pipe's buffer, so the write never waits for a reader.
  bool written = ::write(ends[1], key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(ends[1]);
  if (!written || ::fcntl(ends[0], F_SETFD, 0) != 0) {
    ::close(ends[0]);
    return std::nullopt;
  }
  return ends[0];
}

std::string take_handed_over_key(std::vector<std::string_view>& args) {
  auto it = std::find_if(args.begin(), args.end(),
                         [](std::string_view a) { return a.starts_with(kAccessKeyFdArg); });
  if (it == args.end()) return "";
  std::optional<int> fd = fd_named_by(*it);
  args.erase(it);
  struct stat st {};
  if (!fd || ::fstat(*fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return "";
  // The key was written before the restart: a pipe still being written to is
  // not ours, and is not waited on.
  ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
  std::string key;
  char buf[512];
  while (key.size() < kKeyLimit) {
    ssize_t n = ::read(*fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    key.append(buf, static_cast<std::size_t>(n));
  }
  ::close(*fd);
  key.resize(std::min(key.size(), kKeyLimit));
  return key;
}

}  // namespace mentovo
