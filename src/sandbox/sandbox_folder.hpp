#pragma once
// The sandbox folder, "Mentovo Sandbox" in the user's Documents, and the
// writer of the code files that answers carry.

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Core;
struct App;

inline constexpr const char* kNoSandboxFolder = "Mentovo can't find your Documents folder.";

// Created (private to the user) whenever it is looked up; none when the
// system names no Documents folder. Never a shared temporary folder.
std::optional<std::filesystem::path> sandbox_dir(const App& app);

// The full path of the written file, or a message.
Result<std::string> write_sandbox_file(const App& app, const std::string& name,
                                       const std::string& content);
Result<std::string> write_sandbox_file(Core& core, const std::string& name,
                                       const std::string& content);

}  // namespace mentovo
