#include "board/blender_discovery.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// A file that can be run; a link counts by what it points at, and a folder
// named like the program does not count.
bool is_program(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  constexpr fs::perms kRunnable =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return (status.permissions() & kRunnable) != fs::perms::none;
}

void add_if_program(std::vector<fs::path>& found, const fs::path& path) {
  if (is_program(path)) found.push_back(path);
}

std::vector<fs::path> entries_by_name(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Only absolute entries: an empty or relative one names whatever folder the
// program was started from, where anyone may have left a "blender".
std::vector<fs::path> absolute_path_entries(std::string_view list) {
  std::vector<fs::path> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string_view entry = list.substr(start, end - start);
    if (!entry.empty() && entry.front() == '/') out.emplace_back(entry);
    start = end + 1;
  }
  return out;
}

std::optional<std::uint32_t> digits_value(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

BlenderPlaces default_blender_places() {
  BlenderPlaces places;
  places.install_roots.emplace_back("/opt");
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    const fs::path h(home);
    places.install_roots.push_back(h / "Applications");
    places.install_roots.push_back(h / ".local" / "opt");
    places.install_roots.push_back(h);
    places.store_copies.push_back(h / ".steam/steam/steamapps/common/Blender" / kBlenderProgram);
    places.store_copies.push_back(h / ".local/share/Steam/steamapps/common/Blender" /
                                  kBlenderProgram);
  }
  if (const char* path = std::getenv("PATH")) places.path_list = path;
  return places;
}

std::vector<std::uint32_t> blender_version_key(const fs::path& program) {
  const std::string name = program.parent_path().filename().string();
  std::vector<std::uint32_t> key;
  std::size_t i = 0;
  while (i < name.size()) {
    if (!is_digit(name[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < name.size() && is_digit(name[end])) ++end;
    std::string_view run(name.data() + i, end - i);
    // Leading zeros count for nothing: "007" is 7, however long the run.
    const std::size_t first = run.find_first_not_of('0');
    if (auto value = digits_value(first == std::string_view::npos ? "0" : run.substr(first))) {
      key.push_back(*value);
    }
    i = end;
  }
  return key;
}

bool blender_version_less(const fs::path& a, const fs::path& b) {
  return blender_version_key(a) < blender_version_key(b);
}

std::optional<fs::path> find_blender(const BlenderPlaces& places) {
  std::vector<fs::path> found;
  for (const fs::path& root : places.install_roots) {
    for (const fs::path& entry : entries_by_name(root))
      add_if_program(found, entry / kBlenderProgram);
  }
  for (const fs::path& copy : places.store_copies) add_if_program(found, copy);
  if (found.empty()) {
    for (const fs::path& dir : absolute_path_entries(places.path_list)) {
      add_if_program(found, dir / kBlenderProgram);
    }
  }
  if (found.empty()) return std::nullopt;
  std::stable_sort(found.begin(), found.end(), blender_version_less);
  return found.back();
}

nlohmann::json blender_status(const BlenderPlaces& places) {
  auto program = find_blender(places);
  if (!program) return {{"found", false}};
  return {{"found", true}, {"path", utf8::make_valid(program->string())}};
}

}  // namespace mentovo
