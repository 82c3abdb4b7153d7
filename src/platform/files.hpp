#pragma once
// File operations with the safety rules every writer of ours follows:
// links are never followed, private folders are 0700, files are written to a
// temporary file and renamed so that a crash never leaves half a file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo::files {

// Creates the folder and missing parents with mode 0700. False on failure.
bool make_private_dir(const std::filesystem::path& dir);

// The whole file, or empty when it cannot be read (missing, a link, a folder).
std::optional<std::string> read(const std::filesystem::path& path);

// Writes through a temporary file in the same folder, syncs and renames it
// over `path`. The file gets `mode`.
Status write_atomic(const std::filesystem::path& path, std::string_view data,
                    unsigned mode = 0600);

enum class NewFile { kWritten, kExists, kFailed };

struct NewFileOutcome {
  NewFile kind = NewFile::kFailed;
  std::string error;  // the system's text when kFailed
};

// Creates `path` only when nothing is there (not even a link) and writes all
// of `data`; a failed write removes the file again.
NewFileOutcome write_new(const std::filesystem::path& path, std::string_view data,
                         unsigned mode = 0600);

bool remove(const std::filesystem::path& path);

bool rename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace mentovo::files
