#pragma once
// Every service and hook that reaches the program's parts besides Core (whose
// App carries events, the main thread, folders, time, pools, secrets, our
// windows, the opener, the launcher, input, the clipboard and keys). run()
// builds it once on the real desktop, tests on a fake one; the dispatcher,
// the commands, setup and the screen threads are handed it.

#include <memory>

#include "assistant/ask_services.hpp"
#include "input/hand_flags.hpp"
#include "input/push_to_talk.hpp"
#include "lib/error_report.hpp"
#include "lib/quit.hpp"
#include "lib/update/update_flow.hpp"
#include "mcp/connector_hub.hpp"
#include "platform/desktop_windows.hpp"
#include "platform/isolation.hpp"
#include "platform/onscreen_keyboard.hpp"

namespace mentovo {

class ProgramFile;

// What updates need from the shell: the built-in configuration, the slot of
// the update found, the program's own file, and the shell's quietening.
struct UpdateServices {
  UpdaterConfig config = builtin_updater_config();
  std::shared_ptr<PendingUpdate> slot = std::make_shared<PendingUpdate>();
  // None: an install fails with a message and nothing is replaced.
  std::shared_ptr<ProgramFile> program;
  // Unregisters every global shortcut and removes the tray icon.
  std::function<void()> quiet_shell;
  // The access key given at start (not the keyring's), handed to the
  // program that an update restarts.
  std::string given_access_key;
};

struct Services {
  // Other applications' windows; none without a desktop, and then the
  // user's window is not tracked nor the docked board placed.
  std::shared_ptr<DesktopWindows> desktop;
  // The ask pipeline's hooks, with the screen it looks at (the desktop, its
  // pixels, our own windows and the accessibility worker).
  AskServices ask;
  // None: the on-screen keyboard button fails with a message.
  std::shared_ptr<OnscreenKeyboard> keyboard;
  // Where sandbox code runs; none: `code_run` refuses to run anything.
  std::shared_ptr<Isolation> isolation;
  std::shared_ptr<PushToTalk> push_to_talk = std::make_shared<PushToTalk>();
  // What one hand or remote command leaves for the next.
  std::shared_ptr<HandFlags> hands = std::make_shared<HandFlags>();
  std::shared_ptr<ErrorReporter> errors = std::make_shared<ErrorReporter>();
  UpdateServices updates;
  // Live connector connections and their cached tools.
  std::shared_ptr<ConnectorHub> connectors = connector_hub_new();
  // The whiteboard page's answer when the program ends.
  std::shared_ptr<StudioSaveWait> studio_save = std::make_shared<StudioSaveWait>();
};

}  // namespace mentovo
