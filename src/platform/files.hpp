#pragma once
// File operations with the safety rules every writer of ours follows:
// links are never followed, private folders are 0700, files are written to a
// temporary file and renamed so that a crash never leaves half a file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo::files {

// Creates the folder and missing parents with mode 0700; an existing folder
// of ours that others may enter is tightened to 0700. False on failure.
bool make_private_dir(const std::filesystem::path& dir);

// make_private_dir, and whatever is already inside (written by a library that
// follows the umask) loses its group and other permissions. Links are not
// followed. False when the folder cannot be made.
bool make_private_tree(const std::filesystem::path& dir);

// A new folder, private to the user (0700), made inside `parent` with a
// name of `prefix` and random letters that nobody can guess or take first.
Result<std::filesystem::path> make_unique_dir(const std::filesystem::path& parent,
                                              std::string_view prefix);

// The whole file, or empty when it cannot be read (missing, a link, a folder).
std::optional<std::string> read(const std::filesystem::path& path);

// Why a file the user keeps (such as config.json) gave no text.
enum class ReadTrouble { none, missing, unreadable, not_a_file, too_big };

struct UserFileText {
  std::optional<std::string> text;
  ReadTrouble trouble = ReadTrouble::none;
  std::string reason;  // the system's words, empty when there is no trouble
};

// The whole file, following symbolic links (the user's own, as dotfile
// managers keep them). A link to nothing counts as missing; a file longer
// than max_bytes is not read.
UserFileText read_user_file(const std::filesystem::path& path, std::size_t max_bytes);

// Where a write to `path` lands: the file a chain of symbolic links ends at
// (relative targets taken from each link's folder), or `path` itself.
// Fails on a loop or an overly long chain.
Result<std::filesystem::path> link_target(const std::filesystem::path& path);

// Removes the temporary files write_atomic left beside `path` when a crash
// came between writing and renaming. Returns how many went.
std::size_t remove_stale_temporaries(const std::filesystem::path& path);

// Writes through a temporary file in the same folder, syncs and renames it
// over `path`, then syncs the folder. The file gets `mode`.
Status write_atomic(const std::filesystem::path& path, std::string_view data, unsigned mode = 0600);

enum class NewFile { kWritten, kExists, kFailed };

struct NewFileOutcome {
  NewFile kind = NewFile::kFailed;
  std::string error;           // the system's text when kFailed
  std::filesystem::path path;  // where the file went when kWritten
};

// The n-th name to try (n from 1): one step inside the folder, not a path.
using NameFor = std::function<std::string(int n)>;

// Writes all of `data` to a temporary file in `folder` and syncs it, then
// gives it the first free name of name_for(1) ... name_for(last) and syncs
// the folder. A name that exists, even as a link, is never replaced, and a
// crash at any moment leaves the whole file or none under any of the names.
// kExists when every name was taken.
NewFileOutcome write_new(const std::filesystem::path& folder, const NameFor& name_for, int last,
                         std::string_view data, unsigned mode = 0600);

// The same with one name only: `path`.
NewFileOutcome write_new(const std::filesystem::path& path, std::string_view data,
                         unsigned mode = 0600);

bool remove(const std::filesystem::path& path);

Status rename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace mentovo::files
