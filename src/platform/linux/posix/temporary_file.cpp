/*
 * Writes a file whole under no name, or a hidden one, and only then lets it appear under its real
 * name. A TemporaryFile owns the folder's descriptor and the file's; the order is open,
 * write_and_sync, link_as, and the destructor clears away what was not linked. The helpers
 * write_all, random_hex and sync_folder_of also serve write_atomic.
 */
#include "platform/linux/posix/temporary_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace mentovo::files {
namespace {

constexpr int kNameAttempts = 16;
constexpr std::size_t kNameDigits = 16;

std::string error_text(int err) { return std::strerror(err); }

// Kernels or file systems without O_TMPFILE answer with one of these.
bool unnamed_unsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// An unnamed file is named through /proc; without /proc a hidden name is used.
bool can_name_unnamed() { return ::access("/proc/self/fd", X_OK) == 0; }

int open_folder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which means the current folder.
  const std::filesystem::path at = folder.empty() ? std::filesystem::path(".") : folder;
  return ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A name that is taken means the file is whole but may not last a power cut;
// file systems that cannot sync a folder say EINVAL and need no sync.
bool sync_folder(int dir) { return ::fsync(dir) == 0 || errno == EINVAL || errno == EROFS; }

}  // namespace

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string random_hex(std::size_t digits) {
  static constexpr const char* kHexDigits = "0123456789abcdef";
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string s;
  for (std::size_t i = 0; i < digits; ++i) s += kHexDigits[rng() % 16];
  return s;
}

void sync_folder_of(const std::filesystem::path& path) {
  int dir = open_folder(path.parent_path());
  if (dir < 0) return;
  (void)sync_folder(dir);
  ::close(dir);
}

Result<TemporaryFile> TemporaryFile::open(const std::filesystem::path& folder, unsigned mode,
                                          TempKind kind) {
  int dir = open_folder(folder);
  if (dir < 0) return fail(error_text(errno));
  const auto m = static_cast<mode_t>(mode);
  if (kind == TempKind::unnamed_if_possible && can_name_unnamed()) {
    // The file has no name yet, so it vanishes by itself if the process dies before link_as.
    int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, m);
    if (fd >= 0) {
      ::fchmod(fd, m);
      return TemporaryFile(dir, fd, {});
    }
    if (!unnamed_unsupported(errno)) {
      int err = errno;
      ::close(dir);
      return fail(error_text(err));
    }
  }
  // Starts as EEXIST so that the loop runs; only a taken name leads to another try, up to 16 in
  // all.
  int err = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && err == EEXIST; ++attempt) {
    std::string name = ".mentovo-" + random_hex(kNameDigits) + ".part";
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m);
    if (fd >= 0) {
      ::fchmod(fd, m);
      return TemporaryFile(dir, fd, std::move(name));
    }
    err = errno;
  }
  ::close(dir);
  return fail(error_text(err));
}

// The -1 left behind keeps the moved-from object's destructor from closing descriptors the new
// owner now holds.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      temp_name_(std::move(other.temp_name_)) {
  other.temp_name_.clear();
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (dir_ < 0) return;
  // Removes just the temporary name; a file linked under its real name keeps that one.
  if (is_named()) ::unlinkat(dir_, temp_name_.c_str(), 0);
  ::close(dir_);
}

Status TemporaryFile::write_and_sync(std::string_view data) {
  if (!write_all(fd_, data) || ::fsync(fd_) != 0) return fail(error_text(errno));
  return ok_status();
}

// A hard link, unlike a rename, fails with EEXIST when the name is taken, so no existing file is
// overwritten.
Linked TemporaryFile::link_as(const std::string& name, std::string& error) {
  int rc = 0;
  if (is_named()) {
    rc = ::linkat(dir_, temp_name_.c_str(), dir_, name.c_str(), 0);
  } else {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // AT_SYMLINK_FOLLOW links the open file that the /proc entry points to, not the entry itself.
    rc = ::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW);
  }
  if (rc != 0) {
    if (errno == EEXIST) return Linked::kExists;
    error = error_text(errno);
    return Linked::kFailed;
  }
  // Without a synced folder the new name might be lost in a power cut, so it is taken back and
  // reported as a failure.
  if (!sync_folder(dir_)) {
    error = error_text(errno);
    ::unlinkat(dir_, name.c_str(), 0);
    return Linked::kFailed;
  }
  return Linked::kLinked;
}

}  // namespace mentovo::files
