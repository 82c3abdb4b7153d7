/*
 * Writes one crash line to stderr, or replaces the file at the path with it, through plain system
 * calls and without allocating.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/crash.hpp"

namespace mentovo {

void write_crash_text(const char* path, std::string_view line) {
  if (path == nullptr) {
    (void)!::write(2, line.data(), line.size());
    (void)!::write(2, "\n", 1);
    return;
  }
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  while (!line.empty()) {
    // A write may take only part, so the rest goes round again.
    ssize_t n = ::write(fd, line.data(), line.size());
    if (n <= 0) break;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

}  // namespace mentovo
