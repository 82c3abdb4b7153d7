#pragma once
// Where creations go, how a title becomes a safe file name, and how a file is
// written there without ever replacing another.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "util/result.hpp"

namespace mentovo {

class Folders;

inline constexpr const char* kCreationsFolderName = "Mentovo Creations";
inline constexpr const char* kDefaultCreationName = "Mentovo creation";
inline constexpr const char* kTooManyNames =
    "There are too many files with that name. Try another name.";

// Documents/"Mentovo Creations" (not created); absent without a Documents
// folder, since a shared temporary folder is no place for the user's files.
std::optional<std::filesystem::path> creations_folder(const Folders& folders);

// The folder, or the user message for when there is none.
Result<std::filesystem::path> creations_folder_or_message(const Folders& folders);

// At most 60 letters, digits, blanks and "-_()", never empty, never a
// reserved device name.
std::string creation_file_name(std::string_view title);

// "name.ext", else "name (2).ext" ... "name (999).ext": the first that does
// not exist yet (kExists when none is free). The folder must exist.
files::NewFileOutcome write_numbered_file(const std::filesystem::path& folder,
                                          std::string_view name, std::string_view ext,
                                          std::string_view data);

// write_numbered_file; the file appears whole or not at all. The folder is made
// when missing. Failures are user messages.
Result<std::filesystem::path> write_unique_file(const std::filesystem::path& folder,
                                                std::string_view name, std::string_view ext,
                                                std::string_view data);

}  // namespace mentovo
