/*
 * Locates the crash file through the config path and turns what an earlier run left there into an
 * error report.
 */
#include "lib/crash_report.hpp"

#include "core/config_file.hpp"
#include "core/core.hpp"
#include "lib/error_report.hpp"
#include "platform/files.hpp"
#include "util/utf8.hpp"

namespace mentovo {

std::optional<std::filesystem::path> crash_file_path(const Folders& folders) {
  auto config = config_path(folders);
  if (!config) return std::nullopt;
  return config->parent_path() / "last-crash.txt";
}

void report_previous_crash(Core& core, ErrorReporter& reporter,
                           const std::filesystem::path& crash_file) {
  auto text = files::read(crash_file);
  if (!text || !utf8::is_valid(*text)) return;
  // Removed before the report is sent, so a failed send cannot repeat it at the next start.
  files::remove(crash_file);
  send_error_report(core, reporter, "crash", "core", *text);
}

}  // namespace mentovo
