#pragma once
// The system's own programs: those in the folders a sandbox shows read-only.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

// What a sandboxed program sees of the system, read-only. The user's home,
// /run (the session bus, the keyring) and /tmp (the X server's socket) are
// not among them.
inline constexpr std::array<std::string_view, 9> kSystemFolders{
    "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc", "/opt"};

// The program on the search path whose real file lies in a system folder;
// one installed under the user's home (a version manager's shim) is passed
// over.
std::optional<std::filesystem::path> find_system_program(const std::string& name);

}  // namespace mentovo
