#include "lib/setup.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "input/push_to_talk.hpp"
#include "lib/crash_report.hpp"
#include "lib/shortcuts.hpp"
#include "lib/window_layout.hpp"
#include "lib/window_ops.hpp"
#include "platform/crash.hpp"

namespace mentovo {
namespace {

std::vector<std::string> register_hotkeys(const ShellServices& services) {
  std::vector<std::string> taken;
  for (const char* text : kHotkeys) {
    if (parse_shortcut(text).code.empty()) continue;
    if (!services.grab_hotkey || !services.grab_hotkey(text)) taken.emplace_back(text);
  }
  return taken;
}

}  // namespace

Status setup(App app, const ShellServices& services) {
  std::shared_ptr<Core> core = Core::create(std::move(app));
  if (services.manage) services.manage(core);

  auto crash_file = crash_file_path(*core->app.folders);
  if (crash_file) {
    report_previous_crash(*core, *crash_file);
    install_crash_file(*crash_file);
  }
  start_push_to_talk(core, track_user_window);

  bool recordable = core->prefs.with([](const Config& c) { return c.recordable; });
  Windows& windows = *core->app.windows;
  if (!windows.exists("panel")) {
    (void)windows.build(panel_spec(recordable, windows.primary_monitor()));
  }

  emit_hotkeys(*core, register_hotkeys(services));

  if (services.show_tray) {
    Status tray = services.show_tray([core](const std::string& id) { on_tray_menu(core, id); });
    if (!tray) return tray;
  }
  if (services.startup_task) {
    core->app.runtime->tasks.post([core, task = services.startup_task] { task(core); });
  }
  return ok_status();
}

}  // namespace mentovo
