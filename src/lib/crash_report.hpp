#pragma once

#include <filesystem>
#include <optional>

namespace mentovo {

class Core;
class ErrorReporter;
class Folders;

// last-crash.txt beside config.json.
std::optional<std::filesystem::path> crash_file_path(const Folders& folders);

// A crash file left by the previous run is deleted and reported once.
void report_previous_crash(Core& core, ErrorReporter& reporter,
                           const std::filesystem::path& crash_file);

}  // namespace mentovo
