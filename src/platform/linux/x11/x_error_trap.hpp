#pragma once
// Xlib's default error handler ends the process, and a window can vanish
// between any two calls. Ours records the error for the thread that made the
// request instead, while a trap is open on that thread; other errors go on
// to the handler that was there before.

#include <X11/Xlib.h>

namespace mentovo::x11 {

// Puts the recording handler in front; safe to call again.
void install_error_handler();

// Collects the errors of the requests made while it lives on this thread.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits for the server and returns the first error code, 0 for none.
  int sync();
  // The error code seen so far without a round trip.
  int seen() const;

 private:
  Display* display_;
  int saved_;
};

// A short name for an X error code ("BadMatch", ...).
const char* error_name(int code);

}  // namespace mentovo::x11
