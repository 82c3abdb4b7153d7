#pragma once
// Stores what the pages made into the creations folder, and opens it again:
// strict checks of type, size and content before anything is written, and
// nothing opened outside the folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Folders;
class Opener;
class ServerClient;

// A finished document (pdf, docx, xlsx, pptx) sent as base64.
Result<std::filesystem::path> create_save(const Folders& folders, std::string_view name,
                                          std::string_view ext, std::string_view data);

// A picture as a JPEG data URL, else a video downloaded from its https link
// on the server's own origin; the picture wins when both are given.
Result<std::filesystem::path> create_save_media(const Folders& folders, ServerClient& server,
                                                std::string_view name,
                                                const std::optional<std::string>& image,
                                                const std::optional<std::string>& video);

// Opens (or reveals) a stored creation, or the folder itself without a path.
Status create_open(const Folders& folders, Opener& opener, const std::optional<std::string>& path,
                   bool reveal);

}  // namespace mentovo
