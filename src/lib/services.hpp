#pragma once
// Every service and hook that reaches the program's parts besides Core (whose
// App carries events, the main thread, folders, time, pools, secrets, our
// windows, the opener, the launcher, input, the clipboard and keys). run()
// builds it once on the real desktop, tests on a fake one; the dispatcher,
// the commands, setup and the screen threads are handed it.

#include <memory>

#include "assistant/ask_services.hpp"
#include "input/push_to_talk.hpp"
#include "lib/error_report.hpp"
#include "platform/desktop_windows.hpp"
#include "platform/isolation.hpp"
#include "platform/onscreen_keyboard.hpp"

namespace mentovo {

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
  std::shared_ptr<ErrorReporter> errors = std::make_shared<ErrorReporter>();
};

}  // namespace mentovo
