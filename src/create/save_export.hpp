#pragma once
// Writes one file a page produced (a 3D model, a memory export) into
// Documents/Mentovo/{folder} and shows it in the file manager.

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Folders;
class Opener;

struct ExportRequest {
  std::string name;
  std::optional<std::string> data;  // base64; wins over text
  std::optional<std::string> text;
  std::optional<std::string> folder;
};

// Written whole or not at all, never over an earlier file: a name that is
// taken gets " (2)", " (3)" ... before its extension. Returns where it went.
Result<std::filesystem::path> save_export(const Folders& folders, Opener& opener,
                                          const ExportRequest& request);

}  // namespace mentovo
