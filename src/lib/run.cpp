#include "lib/run.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "ai/server_file.hpp"
#include "assistant/agent/agent_run.hpp"
#include "assistant/guide/guide_step.hpp"
#include "assistant/guide/guide_tick_thread.hpp"
#include "assistant/guide/guide_watchdog.hpp"
#include "assistant/locate_target_service.hpp"
#include "assistant/startup_task.hpp"
#include "board/place_board_window.hpp"
#include "core/core.hpp"
#include "core/server_access.hpp"
#include "lib/command_line.hpp"
#include "lib/command_table.hpp"
#include "lib/connector_hooks.hpp"
#include "lib/dispatcher.hpp"
#include "lib/page_assets.hpp"
#include "lib/quit.hpp"
#include "lib/sandbox_hooks.hpp"
#include "lib/services.hpp"
#include "lib/setup.hpp"
#include "lib/shortcuts.hpp"
#include "lib/studio_window.hpp"
#include "lib/window_ops.hpp"
#include "mcp/connector_refresh.hpp"
#include "platform/crash.hpp"
#include "platform/key_handover.hpp"
#include "platform/linux/bubblewrap_isolation.hpp"
#include "platform/linux/gio_app_launcher.hpp"
#include "platform/linux/glib_main_thread.hpp"
#include "platform/linux/gtk/gtk_shell.hpp"
#include "platform/linux/gtk/tray.hpp"
#include "platform/linux/gtk/x_hotkeys.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "platform/linux/linux_platform_words.hpp"
#include "platform/linux/onboard_keyboard.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/x11/atspi_accessibility.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/xi2_key_watcher.hpp"
#include "platform/linux/x11/xtest_input.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/linux/xdg_opener.hpp"
#include "platform/program_file.hpp"
#include "platform/terminal_echo.hpp"
#include "screen/act/cursor_thread.hpp"
#include "screen/act/overlay_windows.hpp"
#include "screen/look/capture.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/uia_worker.hpp"
#include "util/guarded.hpp"

namespace mentovo {
namespace {

// Everything the shell's handlers share. run() never returns once it exists
// (it leaves through _Exit), so threads and handlers may hold references.
struct Shell {
  std::string given_access_key;
  std::shared_ptr<const Services> services;
  // Made once the services are complete; no command arrives before the main loop runs.
  std::unique_ptr<Dispatcher> dispatcher;
  Guarded<std::shared_ptr<Core>> core;
  std::shared_ptr<GtkShell> gtk;
  std::unique_ptr<XHotkeys> hotkeys;
  std::shared_ptr<TrayIcon> tray;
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
  dispatch(*shell.dispatcher, std::move(command), [reply = std::move(reply)](CommandReply r) {
    if (r.ok()) {
      reply(true, std::move(r.value()));
    } else {
      reply(false, r.error());
    }
  });
}

// A data file of the server for a page, fetched on the blocking pool.
void on_server_file(Shell& shell, std::string path, std::function<void(ServedFile)> done) {
  std::shared_ptr<Core> core = shell.core.copy();
  if (!core) {
    done(ServedFile{});
    return;
  }
  core->app.runtime->blocking.post([core, path = std::move(path), done = std::move(done)] {
    ServerFile file = fetch_server_file(*core->server, path);
    done(ServedFile{file.status, std::move(file.body), std::move(file.mime)});
  });
}

// Another start of the program asked this one to show itself.
void on_later_start(Shell& shell) {
  std::shared_ptr<Core> core = shell.core.copy();
  if (core) toggle_panel(*core, *shell.services, true);
}

void on_hotkey(Shell& shell, const std::string& text, bool pressed, std::uint32_t time) {
  std::shared_ptr<Core> core = shell.core.copy();
  if (!core) return;
  if (pressed) shell.gtk->set_user_time(time);
  on_global_shortcut(*core, *shell.services, parse_shortcut(text), pressed);
}

App make_app(Shell& shell) {
  App app;
  app.events = shell.gtk;
  app.main_thread = glib_main_thread();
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
  app.words = linux_platform_words(*shell.folders);
  return app;
}

// The hooks that act on what the questions look at.
void add_screen_hooks(AskServices& ask, const std::shared_ptr<DesktopWindows>& desktop) {
  ask.locate_target = [desktop = ask.screen->desktop](Core& core, const GuideStep& step,
                                                      const ScreenLook& look, bool zoom) {
    return locate_step_target(core, desktop, step, look, zoom);
  };
  ask.run_agent = agent_runner(AgentServices{
      .screen = *ask.screen, .visible_windows = [desktop] { return visible_windows(*desktop); }});
  ask.run_guide_step = guide_step_runner(*ask.screen);
}

// The desktop's services. What the questions look at: other applications'
// windows, their pixels with ours taken out, and their controls.
std::shared_ptr<const Services> make_services(Shell& shell, std::shared_ptr<UiaWorker> uia) {
  auto services = std::make_shared<Services>();
  // Read before anything can replace the file.
  services->updates.program = this_program_file();
  services->updates.given_access_key = shell.given_access_key;
  services->updates.quiet_shell = [&shell] {
    glib_main_thread()->post([&shell] {
      shell.hotkeys->ungrab_all();
      if (shell.tray) shell.tray->remove();
    });
  };
  services->desktop = shell.desktop;
  services->keyboard = make_onboard_keyboard(shell.desktop);
  services->isolation = make_bubblewrap_isolation();
  add_sandbox_hooks(services->ask);
  add_connector_hooks(services->ask, services->connectors);
  if (!shell.desktop) return services;
  std::shared_ptr<ScreenCapture> capture = x11::X11ScreenCapture::open();
  if (!capture) return services;
  if (uia) uia->set_screen_areas([capture] { return monitor_areas(*capture); });
  services->ask.screen = ScreenServices{
      Desktop{shell.desktop, capture, std::make_shared<GtkOwnWindows>(shell.gtk)}, std::move(uia)};
  add_screen_hooks(services->ask, shell.desktop);
  return services;
}

// The step guide's parts of the screen threads.
struct ScreenThreadHooks {
  using CorePtr = std::shared_ptr<Core>;
  // A new left-button press at screen x, y ("qev-input").
  std::function<void(const CorePtr&, double, double)> click;
  // Every 140 ms ("qev-track").
  std::function<void(const CorePtr&)> tick;
};

ScreenThreadHooks screen_thread_hooks(const Services& services) {
  ScreenThreadHooks hooks;
  // Without screen services the guide never runs; an empty set is safe.
  ScreenServices screen = services.ask.screen.value_or(ScreenServices{});
  hooks.click = [screen](const std::shared_ptr<Core>& core, double x, double y) {
    guide_click_check(core, screen, x, y);
  };
  hooks.tick = [screen, desktop = services.desktop](const std::shared_ptr<Core>& core) {
    guide_tick(*core, screen, [&core, &desktop] {
      if (desktop) place_board_window(*core, *desktop);
    });
  };
  return hooks;
}

Status spawned(const char* name, bool started) {
  if (started) return ok_status();
  return fail(std::string("thread ") + name + " could not be started");
}

// Once, after the panel exists; each thread keeps its own share of Core.
Status start_screen_threads(Shell& shell, const ScreenThreadHooks& hooks,
                            const std::shared_ptr<Core>& core) {
  MENTOVO_TRY_STATUS(
      spawned("qev-warm", spawn_named_thread("qev-warm", [core] { open_overlay_windows(*core); })));
  if (shell.desktop) {
    MENTOVO_TRY_STATUS(spawned(
        "qev-input",
        spawn_named_thread("qev-input", [core, desktop = shell.desktop, click = hooks.click] {
          cursor_thread(*core, *desktop, [core, click](double x, double y) { click(core, x, y); });
        })));
  }
  return spawned("qev-track", spawn_named_thread("qev-track", [core, tick = hooks.tick] {
                   guide_tick_thread(*core, [core, tick] { tick(core); });
                 }));
}

ShellServices shell_services(Shell& shell) {
  ShellServices s;
  s.grab_hotkey = [&shell](std::string_view text) { return shell.hotkeys->grab(text); };
  s.show_tray = [&shell](std::function<void(const std::string&)> on_item) -> Status {
    auto folder = shell.folders->data_dir();
    auto icon = folder ? install_default_icon(*folder) : std::nullopt;
    if (!icon) fatal("icon");
    TraySpec tray{kTrayId, *icon, kTrayTooltip, {}, std::move(on_item)};
    for (const auto& item : kTrayItems) tray.items.push_back({item.id, item.text});
    MENTOVO_TRY(shown, show_tray(std::move(tray)));
    shell.tray = std::move(*shown);
    return ok_status();
  };
  s.given_access_key = shell.given_access_key;
  s.start_threads = [&shell](const std::shared_ptr<Core>& core) {
    return start_screen_threads(shell, screen_thread_hooks(*shell.services), core);
  };
  s.startup_task = [hub = shell.services->connectors](const std::shared_ptr<Core>& core) {
    run_startup_task(core);
    refresh_connectors(*core, *hub);
  };
  s.manage = [&shell](const std::shared_ptr<Core>& core) {
    shell.core.replace(core);
    shell.dispatcher->manage(core);
  };
  return s;
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  // The key the program had before an update's restart, never in any
  // environment.
  std::string handed_key = take_handed_over_key(args);
  std::shared_ptr<SecretStore> secrets = make_libsecret_store();
  if (auto job = command_line_job(args, std::cin, std::cout, std::cerr, *secrets,
                                  standard_input_echo().get())) {
    return *job;
  }
  // Before the accessibility worker, GTK or WebKit can start a child.
  std::string given_access_key = take_access_key_from_environment();
  if (given_access_key.empty()) given_access_key = std::move(handed_key);
  // Set once the shell exists; a later start is heard only on the main loop.
  Shell* running = nullptr;
  InstanceClaim instance = claim_single_instance(kBundleId, [&running] {
    if (running != nullptr) on_later_start(*running);
  });
  if (instance.handed_over) return 0;
  auto desktop_switch = std::make_shared<x11::AccessibilitySwitch>();
  std::shared_ptr<UiaWorker> uia = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>(
      std::chrono::milliseconds(5000), x11::AtspiReading{}, desktop_switch));
  if (!uia) fatal("uia thread");
  if (!init_gtk_main_thread()) {
    std::fprintf(stderr, "error while running Mentovo: cannot open the display\n");
    return 1;
  }
  Shell shell;
  running = &shell;
  shell.given_access_key = std::move(given_access_key);
  ShellOptions options;
  options.assets = page_assets();
  options.data_dir = shell.folders->data_dir();
  options.on_command = [&shell](BridgeCall call, BridgeReply reply) {
    on_command(shell, std::move(call), std::move(reply));
  };
  // The whiteboard's page puts its board on disk before its window goes.
  options.on_close_request = [&shell](const std::string& label) {
    std::shared_ptr<Core> core = shell.core.copy();
    if (label != "studio" || !core) return false;
    close_studio_window(core, shell.services);
    return true;
  };
  options.server_files = [&shell](std::string path, std::function<void(ServedFile)> done) {
    on_server_file(shell, std::move(path), std::move(done));
  };
  options.event_log = event_log();
  shell.gtk = std::make_shared<GtkShell>(std::move(options));
  shell.hotkeys = std::make_unique<XHotkeys>(
      [&shell](const std::string& text, bool pressed, std::uint32_t time) {
        on_hotkey(shell, text, pressed, time);
      });
  shell.gtk->on_claim_escape([&shell](bool on) {
    if (on) {
      shell.hotkeys->grab("Escape");
    } else {
      shell.hotkeys->ungrab("Escape");
    }
  });
  shell.services = make_services(shell, std::move(uia));
  shell.dispatcher = std::make_unique<Dispatcher>(make_command_table(), shell.services);

  glib_main_thread()->post([&shell] {
    Status ready = setup(make_app(shell), shell.services, shell_services(shell));
    if (!ready) fatal("Failed to setup app: " + ready.error());
  });
  run_main_loop([&shell] {
    std::shared_ptr<Core> core = shell.core.copy();
    if (core) {
      quit_program(core, shell.services->studio_save, 0);
    } else {
      quit_main_loop();
    }
  });
  // Work still running (a server call of the start-up task, say) is not
  // waited for: everything worth keeping was saved when it changed.
  // The exit skips destructors: the user's accessibility setting is put
  // back by hand.
  desktop_switch->restore();
  std::fflush(nullptr);
  std::_Exit(shell.gtk->exit_code());
}

}  // namespace mentovo
