#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/x11/x11_desktop_windows.hpp"

namespace mentovo::x11 {

std::string linux_process_file_name(std::int64_t pid) {
  if (pid <= 0) return {};
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  auto exe = std::filesystem::read_symlink(proc / "exe", ec);
  if (!ec && !exe.empty()) {
    std::string name = exe.filename().string();
    // A replaced executable reads "name (deleted)".
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() &&
        name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
      name.resize(name.size() - deleted.size());
    }
    return name;
  }
  std::ifstream comm(proc / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace mentovo::x11
