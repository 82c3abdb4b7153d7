#pragma once
// The desktop's on-screen keyboard, for users who steer by hand gestures
// and have no physical keyboard at hand.

#include "util/result.hpp"

namespace mentovo {

class OnscreenKeyboard {
 public:
  virtual ~OnscreenKeyboard() = default;
  // Whether the keyboard's window is shown now (a keyboard running hidden is
  // not open).
  virtual bool is_open() = 0;
  // Starts the keyboard program without waiting for it; fails when it is
  // not installed or cannot be started.
  virtual Status start() = 0;
  // Asks the keyboards this program started to close (never one the user
  // started); does not wait for them.
  virtual void request_close() = 0;
};

}  // namespace mentovo
