/*
 * Looks a program name up along PATH, taking the first executable match whose directory and
 * resolved target both lie beneath one of kSystemFolders.
 */
#include "platform/linux/system_program.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace mentovo {
namespace {

namespace fs = std::filesystem;

bool under_system_folder(const fs::path& path) {
  const std::string text = path.string();
  for (std::string_view folder : kSystemFolders) {
    // The slash check stops "/usrlocal/bin" from matching "/usr".
    if (text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0 &&
        text[folder.size()] == '/') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<fs::path> find_system_program(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string_view dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const fs::path dir(std::string(dirs.substr(0, colon)));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // Relative entries are skipped, and so are empty ones, which a shell reads as the current
    // folder.
    if (!dir.is_absolute()) continue;
    const fs::path candidate = dir / name;
    std::error_code ec;
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !under_system_folder(dir) || !under_system_folder(real)) continue;
    // The checks ran on the resolved file, but the path as found is returned, so a symbolic link
    // keeps its own name.
    if (::access(real.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace mentovo
