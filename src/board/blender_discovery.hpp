#pragma once
// Finding an installed Blender: unpacked release folders, store copies and,
// only when neither gives one, the folders on PATH. The newest by the
// numbers in its folder's name wins. Nothing is cached, so a Blender
// installed while the program runs is found at the next look.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace mentovo {

inline constexpr const char* kBlenderProgram = "blender";

struct BlenderPlaces {
  // Folders whose entries are Blender folders (such as blender-4.2.0-linux-x64),
  // each holding the program; entries are taken in name order.
  std::vector<std::filesystem::path> install_roots{};
  // Full paths of copies that stores put in fixed places (Steam).
  std::vector<std::filesystem::path> store_copies{};
  // The PATH variable's text; empty and relative entries are never searched.
  std::string path_list{};
};

// The places of this system: /opt and the user's own folders, Steam's
// folders, and PATH.
BlenderPlaces default_blender_places();

// The numbers in the name of the folder that holds `program`, in order;
// runs of digits too large for 32 bits are left out.
std::vector<std::uint32_t> blender_version_key(const std::filesystem::path& program);

// Whether a's key sorts before b's: the first differing number decides, and
// a key that is a prefix of the other is the lower.
bool blender_version_less(const std::filesystem::path& a, const std::filesystem::path& b);

// The chosen program: the highest key; among equal keys, the one found last.
// Blocking (folder listings); any thread.
std::optional<std::filesystem::path> find_blender(const BlenderPlaces& places);

// {"found": false}, or {"found": true, "path"} for the program find_blender chose.
nlohmann::json blender_status(const BlenderPlaces& places);

}  // namespace mentovo
