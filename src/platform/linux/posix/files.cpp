/*
 * File operations for data that must come through a crash whole or stay private to the user. Both
 * ways of writing finish and sync a temporary first: write_atomic renames it over the target,
 * replacing what is there, while write_new links it under the first free name and replaces
 * nothing. Reading comes in a strict form that refuses a link at the end of the path and a lenient
 * one that follows it and says what went wrong; both end in read_capped. The folder functions
 * tighten modes only on what this user owns.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/linux/posix/temporary_file.hpp"

namespace mentovo::files {
namespace {

std::string error_text(int err) { return std::strerror(err); }

constexpr const char* kTempMark = ".tmp-";
constexpr std::size_t kTempDigits = 12;
constexpr const char* kHexDigits = "0123456789abcdef";

// Matches the exact shape write_atomic gives its temporaries: for a.json, a.json.tmp-0123456789ab
// passes, while a longer tail or an uppercase digit does not.
bool is_temporary_of(const std::string& name, const std::string& base) {
  std::string prefix = base + kTempMark;
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kTempDigits) return false;
  return name.find_first_not_of(kHexDigits, prefix.size()) == std::string::npos;
}

// Only a folder of our own: a folder the user shares through a link or owns
// under another account is left as it is.
void tighten_private_dir(const std::filesystem::path& dir, const struct stat& st) {
  // 077 covers the group and other bits: 0755 leaves 055 and is tightened, 0700 leaves 0 and is
  // not touched.
  if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(dir.c_str(), 0700);
}

UserFileText trouble(ReadTrouble kind, std::string reason) {
  UserFileText out;
  out.trouble = kind;
  out.reason = std::move(reason);
  return out;
}

UserFileText open_failure(int err) {
  // ENOENT also covers a link whose target is missing.
  if (err == ENOENT) return trouble(ReadTrouble::missing, error_text(err));
  return trouble(ReadTrouble::unreadable, error_text(err));
}

// Reads at most max_bytes + 1 bytes so that a file that grew is caught too.
UserFileText read_capped(int fd, std::size_t max_bytes) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return trouble(ReadTrouble::unreadable, error_text(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > max_bytes) return trouble(ReadTrouble::too_big, "larger than the limit");
  }
  UserFileText text;
  text.text = std::move(out);
  return text;
}

// One step inside the folder: never a path, never the folder itself.
bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

bool make_private_dir(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat does not follow links, so a linked folder skips the tightening and is accepted by
  // is_directory below.
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    tighten_private_dir(dir, st);
    return true;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    // Missing parents get the ordinary umask mode; only the last folder is made 0700.
    std::filesystem::create_directories(dir.parent_path(), ec);
  }
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  // Another process may have made the folder since the check above, which is as good.
  return errno == EEXIST && std::filesystem::is_directory(dir, ec);
}

bool make_private_tree(const std::filesystem::path& dir) {
  if (!make_private_dir(dir)) return false;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(dir, ec);
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    // Drops the group and other bits and keeps the owner's: 0644 becomes 0600, 0755 becomes 0700.
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) {
      ::chmod(it->path().c_str(), st.st_mode & 07700);
    }
  }
  return true;
}

Result<std::filesystem::path> make_unique_dir(const std::filesystem::path& parent,
                                              std::string_view prefix) {
  std::string name = (parent / prefix).string() + "XXXXXX";
  // mkdtemp writes the chosen characters over the six X's in name, and makes the folder with mode
  // 0700.
  if (::mkdtemp(name.data()) == nullptr) return fail(error_text(errno));
  return std::filesystem::path(name);
}

std::optional<std::string> read(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    out = read_capped(fd, std::numeric_limits<std::size_t>::max()).text;
  }
  ::close(fd);
  return out;
}

UserFileText read_user_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking so that a named pipe in its place cannot hang the start.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return open_failure(errno);
  struct stat st {};
  UserFileText out;
  if (::fstat(fd, &st) != 0) {
    out = trouble(ReadTrouble::unreadable, error_text(errno));
  } else if (S_ISDIR(st.st_mode)) {
    out = trouble(ReadTrouble::not_a_file, "it is a folder");
  } else if (!S_ISREG(st.st_mode)) {
    out = trouble(ReadTrouble::not_a_file, "it is not a regular file");
  } else if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    out = trouble(ReadTrouble::too_big, "larger than the limit");
  } else {
    out = read_capped(fd, max_bytes);
  }
  ::close(fd);
  return out;
}

Result<std::filesystem::path> link_target(const std::filesystem::path& path) {
  constexpr int kMaxHops = 40;
  std::filesystem::path at = path;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    struct stat st {};
    // Also ends here when nothing exists at the path, so a dangling link yields its missing
    // target.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(at.c_str(), buf, sizeof buf);
    if (n < 0) return fail(error_text(errno));
    // readlink cuts long targets silently, so a full buffer may hold only part of one.
    if (static_cast<std::size_t>(n) >= sizeof buf) return fail(error_text(ENAMETOOLONG));
    std::filesystem::path next(std::string(buf, static_cast<std::size_t>(n)));
    // A relative target counts from the link's own folder: /a/b pointing to c/d gives /a/c/d.
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return fail(error_text(ELOOP));
}

// Clears what write_atomic leaves when the process dies before its rename. A temporary still being
// written matches too, so call this when no write to the path is under way.
std::size_t remove_stale_temporaries(const std::filesystem::path& path) {
  std::string base = path.filename().string();
  std::error_code ec;
  std::filesystem::directory_iterator it(path.parent_path(), ec);
  std::size_t removed = 0;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!is_temporary_of(it->path().filename().string(), base)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

Status write_atomic(const std::filesystem::path& path, std::string_view data, unsigned mode) {
  std::filesystem::path tmp = path;
  // Beside the target, so the rename stays within one file system, where it is atomic.
  tmp += kTempMark + random_hex(kTempDigits);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  if (fd < 0) return fail(error_text(errno));
  ::fchmod(fd, static_cast<mode_t>(mode));
  bool ok = write_all(fd, data) && ::fsync(fd) == 0;
  // Saved before close and unlink can overwrite errno.
  int err = errno;
  ::close(fd);
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) {
    // The new file is already in place, so a failed folder sync is not reported.
    sync_folder_of(path);
    return ok_status();
  }
  if (ok) err = errno;
  ::unlink(tmp.c_str());
  return fail(error_text(err));
}

// Tries name_for(1) to name_for(last) in order. With last 3 and the first two names taken, the
// third is used; with all three taken the outcome is kExists and the temporary goes with its
// destructor.
NewFileOutcome write_new(const std::filesystem::path& folder, const NameFor& name_for, int last,
                         std::string_view data, unsigned mode) {
  auto temp = TemporaryFile::open(folder, mode);
  if (!temp) return {NewFile::kFailed, temp.error(), {}};
  if (Status written = temp->write_and_sync(data); !written) {
    return {NewFile::kFailed, written.error(), {}};
  }
  for (int number = 1; number <= last; ++number) {
    const std::string name = name_for(number);
    if (!is_plain_name(name)) return {NewFile::kFailed, error_text(EINVAL), {}};
    std::string error;
    switch (temp->link_as(name, error)) {
      case Linked::kLinked:
        return {NewFile::kWritten, {}, folder / name};
      case Linked::kFailed:
        return {NewFile::kFailed, std::move(error), {}};
      case Linked::kExists:
        break;
    }
  }
  return {NewFile::kExists, {}, {}};
}

// A fixed name and a single try, so a taken path gives kExists at once.
NewFileOutcome write_new(const std::filesystem::path& path, std::string_view data, unsigned mode) {
  const std::string name = path.filename().string();
  return write_new(
      path.parent_path(), [&](int) { return name; }, 1, data, mode);
}

bool remove(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

// An existing file at `to` is replaced.
Status rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return ok_status();
  return fail(error_text(errno));
}

}  // namespace mentovo::files
