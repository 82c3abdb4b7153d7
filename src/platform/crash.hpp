#pragma once
// A broken invariant ends the process at once. Once a crash file is set, the
// last words go there as one line: "panicked at file:line: message".

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

namespace mentovo {

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Installs the crash file and makes uncaught exceptions end the same way.
void install_crash_file(const std::filesystem::path& path);

// The line written for a fatal error: the message is cut to 300 characters.
std::string crash_line(std::string_view file, unsigned line, std::string_view message);

// Writes the line to the file at `path` (replacing it), or to standard error
// when `path` is null. The system part, kept apart for each platform.
void write_crash_text(const char* path, std::string_view line);

}  // namespace mentovo
