/*
 * Creates Core, shares it through the manage hook, then sets up the panel, hotkeys, tray and
 * threads around it. A failed tray or thread start ends setup with that error; a panel that cannot
 * be built or a taken hotkey does not. Other unset hooks are skipped, but without grab_hotkey each
 * valid shortcut counts as taken.
 */
#include "lib/setup.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "lib/crash_report.hpp"
#include "lib/services.hpp"
#include "lib/shortcuts.hpp"
#include "lib/window_layout.hpp"
#include "lib/window_ops.hpp"
#include "platform/crash.hpp"

namespace mentovo {
namespace {

std::vector<std::string> register_hotkeys(const ShellServices& shell) {
  std::vector<std::string> taken;
  for (const char* text : kHotkeys) {
    // A text that parses to no key code is passed over, not listed as taken.
    if (parse_shortcut(text).code.empty()) continue;
    if (!shell.grab_hotkey || !shell.grab_hotkey(text)) taken.emplace_back(text);
  }
  return taken;
}

}  // namespace

Status setup(App app, std::shared_ptr<const Services> services, const ShellServices& shell) {
  std::shared_ptr<Core> core =
      Core::create(std::move(app), {.given_access_key = shell.given_access_key});
  if (shell.manage) shell.manage(core);

  auto crash_file = crash_file_path(*core->app.folders);
  // Both calls use the same path, so the previous run's crash is reported before the file is set
  // up for this run.
  if (crash_file) {
    report_previous_crash(*core, *services->errors, *crash_file);
    install_crash_file(*crash_file);
  }
  services->push_to_talk->start(core, [services](Core& c) { track_user_window(c, *services); });

  bool recordable = core->prefs.with([](const Config& c) { return c.recordable; });
  Windows& windows = *core->app.windows;
  if (!windows.exists("panel")) {
    // Without its panel the program still runs its tray, hotkeys and
    // push-to-talk, and the tray's Quit ends it: no reason to stop here.
    (void)windows.build(panel_spec(recordable, windows.primary_monitor()));
  }

  emit_hotkeys(*core, register_hotkeys(shell));
  // Held until the panel's page has loaded, like every early event.
  if (auto notice = core->prefs_file.take_notice()) emit_note(*core, *notice);

  if (shell.show_tray) {
    Status tray = shell.show_tray(
        [core, services](const std::string& id) { on_tray_menu(core, *services, id); });
    if (!tray) return tray;
  }
  if (shell.start_threads) MENTOVO_TRY_STATUS(shell.start_threads(core));
  if (shell.startup_task) {
    // The task is copied because `shell` is only a reference and may be gone when the worker runs.
    core->app.runtime->tasks.post([core, task = shell.startup_task] { task(core); });
  }
  return ok_status();
}

}  // namespace mentovo
