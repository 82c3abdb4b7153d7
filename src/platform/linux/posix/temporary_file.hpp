#pragma once
// A file written in full before it gets its name: it lives in the folder it
// will be named in, without a name (O_TMPFILE) where the file system allows,
// else under a hidden random name, and is linked under its final name only
// when it is whole and synced. A link never replaces a file that is there.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo::files {

// Writes all of `data` to `fd`, through interruptions and short writes.
bool write_all(int fd, std::string_view data);

// `digits` random hexadecimal digits, for names nobody can guess or take first.
std::string random_hex(std::size_t digits);

// Syncs the folder that holds `path`, so that a new name in it lasts.
void sync_folder_of(const std::filesystem::path& path);

enum class TempKind { unnamed_if_possible, named };
enum class Linked { kLinked, kExists, kFailed };

class TemporaryFile {
 public:
  // Opens the folder and the temporary file in it; `mode` is the final mode.
  static Result<TemporaryFile> open(const std::filesystem::path& folder, unsigned mode,
                                    TempKind kind = TempKind::unnamed_if_possible);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile();

  // Writes all of `data` and syncs it to the disk.
  Status write_and_sync(std::string_view data);

  // Gives the file `name` in its folder and syncs the folder; kExists when
  // something (even a link) already has that name. `error` gets the
  // system's text on kFailed.
  Linked link_as(const std::string& name, std::string& error);

  bool is_named() const { return !temp_name_.empty(); }

 private:
  TemporaryFile(int dir, int fd, std::string temp_name)
      : dir_(dir), fd_(fd), temp_name_(std::move(temp_name)) {}

  int dir_ = -1;
  int fd_ = -1;
  std::string temp_name_;  // empty for an unnamed file
};

}  // namespace mentovo::files
