#pragma once
// The program's one-time start-up once the event loop is ready: Core, the
// previous crash, the crash file, the panel, the hotkeys and the tray.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;
struct Services;

// What setup needs from the desktop besides the app handle.
struct ShellServices {
  // Registers a global hotkey; false when another program holds it.
  std::function<bool(std::string_view text)> grab_hotkey;
  // Shows the tray icon and menu; clicks go to the handler by item id.
  std::function<Status(std::function<void(const std::string& id)> on_item)> show_tray;
  // Core exists: commands and hotkeys may reach it from now on.
  std::function<void(const std::shared_ptr<Core>&)> manage;
  // The access key the environment gave at start, already taken out of it.
  std::string given_access_key;
  // Starts the screen threads ("qev-warm", "qev-input", "qev-track"), each
  // with its share of Core; a thread that cannot start is setup's error.
  std::function<Status(const std::shared_ptr<Core>&)> start_threads;
  // The start-up task; runs on a task worker and is not waited for.
  std::function<void(const std::shared_ptr<Core>&)> startup_task;
};

// An error is fatal for the caller ("Failed to setup app: ...").
Status setup(App app, std::shared_ptr<const Services> services, const ShellServices& shell);

}  // namespace mentovo
