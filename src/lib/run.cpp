#include "lib/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"
#include "lib/page_assets.hpp"
#include "lib/setup.hpp"
#include "lib/shortcuts.hpp"
#include "lib/window_ops.hpp"
#include "platform/crash.hpp"
#include "platform/linux/gio_app_launcher.hpp"
#include "platform/linux/glib_main_thread.hpp"
#include "platform/linux/gtk/gtk_shell.hpp"
#include "platform/linux/gtk/tray.hpp"
#include "platform/linux/gtk/x_hotkeys.hpp"
#include "assistant/agent/agent_run.hpp"
#include "assistant/ask_services.hpp"
#include "assistant/guide/guide_step.hpp"
#include "assistant/guide/guide_watchdog.hpp"
#include "assistant/locate_target_service.hpp"
#include "assistant/startup_task.hpp"
#include "board/place_board_window.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "platform/linux/x11/atspi_accessibility.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/xi2_key_watcher.hpp"
#include "platform/linux/x11/xtest_input.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/linux/xdg_opener.hpp"
#include "screen/act/cursor_thread.hpp"
#include "assistant/guide/guide_tick_thread.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/act/overlay_windows.hpp"
#include "screen/look/track_active_window.hpp"
#include "screen/look/uia_worker.hpp"
#include "util/guarded.hpp"

namespace mentovo {
namespace {

// Everything the shell's handlers share for the life of the process.
struct Shell {
  Dispatcher dispatcher{make_command_table()};
  Guarded<std::shared_ptr<Core>> core;
  std::shared_ptr<GtkShell> gtk;
  std::unique_ptr<XHotkeys> hotkeys;
  std::shared_ptr<DesktopWindows> desktop = x11::X11DesktopWindows::open();
  std::shared_ptr<Folders> folders = make_xdg_folders();
};

std::optional<std::filesystem::path> event_log() {
  // Display tests read every event the pages were sent from this file.
  const char* path = std::getenv("MENTOVO_EVENT_LOG");
  if (path == nullptr || *path == '\0') return std::nullopt;
  return std::filesystem::path(path);
}

void on_command(Shell& shell, BridgeCall call, BridgeReply reply) {
  CommandCall command{std::move(call.name), std::move(call.args), std::move(call.window)};
  dispatch(shell.dispatcher, std::move(command), [reply = std::move(reply)](CommandReply r) {
    if (r.ok()) {
      reply(true, std::move(r.value()));
    } else {
      reply(false, r.error());
    }
  });
}

void on_hotkey(Shell& shell, const std::string& text, bool pressed, std::uint32_t time) {
  std::shared_ptr<Core> core = shell.core.copy();
  if (!core) return;
  if (pressed) shell.gtk->set_user_time(time);
  on_global_shortcut(*core, parse_shortcut(text), pressed);
}

App make_app(Shell& shell) {
  App app;
  app.events = shell.gtk;
  app.main_thread = make_glib_main_thread();
  app.folders = shell.folders;
  app.clock = make_system_clock();
  app.runtime = std::make_shared<Runtime>();
  app.secrets = make_libsecret_store();
  app.windows = shell.gtk;
  app.opener = make_xdg_opener();
  app.launcher = make_gio_app_launcher();
  app.input = x11::make_x11_input();
  app.clipboard = x11::make_x11_clipboard();
  app.keys = std::make_shared<x11::Xi2KeyWatcher>();
  return app;
}

ShellServices services(Shell& shell) {
  ShellServices s;
  s.grab_hotkey = [&shell](std::string_view text) { return shell.hotkeys->grab(text); };
  s.show_tray = [&shell](std::function<void(const std::string&)> on_item) -> Status {
    auto folder = shell.folders->data_dir();
    auto icon = folder ? install_default_icon(*folder) : std::nullopt;
    if (!icon) fatal("icon");
    TraySpec tray{kTrayId, *icon, kTrayTooltip, {}, std::move(on_item)};
    for (const auto& item : kTrayItems) tray.items.push_back({item.id, item.text});
    return show_tray(std::move(tray));
  };
  s.startup_task = run_startup_task;
  s.manage = [&shell](const std::shared_ptr<Core>& core) {
    shell.core.replace(core);
    shell.dispatcher.manage(core);
  };
  return s;
}

// What the questions look at: other applications' windows, their pixels
// with ours taken out, and their controls.
void install_screen(Shell& shell) {
  if (!shell.desktop) return;
  std::shared_ptr<ScreenCapture> capture = x11::X11ScreenCapture::open();
  if (!capture) return;
  AskServices services = installed_ask_services();
  services.screen = ScreenServices{
      Desktop{shell.desktop, capture, std::make_shared<GtkOwnWindows>(shell.gtk)}, uia_worker()};
  services.locate_target = [&shell, desktop = services.screen->desktop](
                               const GuideStep& step, const ScreenLook& look,
                               bool zoom) -> std::optional<PointTarget> {
    std::shared_ptr<Core> core = shell.core.copy();
    if (!core) return std::nullopt;
    return locate_step_target(*core, desktop, step, look, zoom);
  };
  services.run_agent = agent_runner(AgentServices{
      .screen = *services.screen,
      .visible_windows = [desktop = shell.desktop] { return visible_windows(*desktop); }});
  services.run_guide_step = guide_step_runner(*services.screen);
  install_ask_services(std::move(services));
}

// The step guide's parts of the screen threads; each does nothing until set.
struct ScreenThreadHooks {
  using CorePtr = std::shared_ptr<Core>;
  // A new left-button press at screen x, y ("qev-input").
  std::function<void(const CorePtr&, double, double)> click = [](const CorePtr&, double, double) {};
  // Every 140 ms ("qev-track").
  std::function<void(const CorePtr&)> tick = [](const CorePtr&) {};
};

ScreenThreadHooks screen_thread_hooks() {
  ScreenThreadHooks hooks;
  // Without screen services the guide never runs; an empty set is safe.
  ScreenServices screen = installed_ask_services().screen.value_or(ScreenServices{});
  hooks.click = [screen](const std::shared_ptr<Core>& core, double x, double y) {
    guide_click_check(core, screen, x, y);
  };
  hooks.tick = [screen](const std::shared_ptr<Core>& core) {
    guide_tick(*core, screen, [&core] { place_board_window(*core); });
  };
  return hooks;
}

// Once, after the panel exists; each thread keeps its own share of Core.
void start_screen_threads(Shell& shell, const ScreenThreadHooks& hooks) {
  std::shared_ptr<Core> core = shell.core.copy();
  if (!core) return;
  spawn_named_thread("qev-warm", [core] { open_overlay_windows(*core); });
  if (shell.desktop) {
    spawn_named_thread("qev-input", [core, desktop = shell.desktop, click = hooks.click] {
      cursor_thread(*core, *desktop, [core, click](double x, double y) { click(core, x, y); });
    });
  }
  spawn_named_thread("qev-track", [core, tick = hooks.tick] {
    guide_tick_thread(*core, [core, tick] { tick(core); });
  });
}

}  // namespace

int run() {
  start_uia_worker(std::make_shared<x11::AtspiAccessibility>());
  if (!init_gtk_main_thread()) {
    std::fprintf(stderr, "error while running Mentovo: cannot open the display\n");
    return 1;
  }
  // Lives until the process ends: threads and handlers hold references.
  static Shell shell;
  ShellOptions options;
  options.assets = page_assets();
  options.data_dir = shell.folders->data_dir();
  options.on_command = [](BridgeCall call, BridgeReply reply) {
    on_command(shell, std::move(call), std::move(reply));
  };
  options.event_log = event_log();
  shell.gtk = std::make_shared<GtkShell>(std::move(options));
  shell.hotkeys = std::make_unique<XHotkeys>(
      [](const std::string& text, bool pressed, std::uint32_t time) {
        on_hotkey(shell, text, pressed, time);
      });
  shell.gtk->on_claim_escape([](bool on) {
    if (on) {
      shell.hotkeys->grab("Escape");
    } else {
      shell.hotkeys->ungrab("Escape");
    }
  });

  install_screen(shell);
  if (shell.desktop) {
    set_active_window_tracker([](Core& core) { track_active_window(core, *shell.desktop); });
    set_board_desktop(shell.desktop);
  }

  make_glib_main_thread()->post([] {
    Status ready = setup(make_app(shell), services(shell));
    if (!ready) fatal("Failed to setup app: " + ready.error());
    start_screen_threads(shell, screen_thread_hooks());
  });
  run_main_loop();
  // Work still running (a server call of the start-up task, say) is not
  // waited for: everything worth keeping was saved when it changed.
  std::fflush(nullptr);
  std::_Exit(shell.gtk->exit_code());
}

}  // namespace mentovo
