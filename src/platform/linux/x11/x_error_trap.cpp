#include "platform/linux/x11/x_error_trap.hpp"

#include <atomic>

namespace mentovo::x11 {
namespace {

thread_local int t_error = 0;
thread_local int t_traps = 0;
// The handler that was there before ours (GDK's, when GTK runs in the same
// process): errors outside our traps go on to it.
std::atomic<XErrorHandler> g_previous{nullptr};

int record_error(Display* display, XErrorEvent* event) {
  if (t_traps > 0) {
    if (t_error == 0) t_error = event->error_code;
    return 0;
  }
  XErrorHandler previous = g_previous.load();
  return previous != nullptr ? previous(display, event) : 0;
}

}  // namespace

// Xlib has one handler per process; whoever set one after us (GDK sets its
// own when it opens its display) is chained behind ours again.
void install_error_handler() {
  XErrorHandler current = XSetErrorHandler(record_error);
  if (current != record_error && current != nullptr) g_previous.store(current);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), saved_(t_error) {
  install_error_handler();
  ++t_traps;
  t_error = 0;
}

ErrorTrap::~ErrorTrap() {
  --t_traps;
  t_error = saved_;
}

int ErrorTrap::sync() {
  XSync(display_, False);
  return t_error;
}

int ErrorTrap::seen() const { return t_error; }

const char* error_name(int code) {
  switch (code) {
    case BadRequest:
      return "BadRequest";
    case BadValue:
      return "BadValue";
    case BadWindow:
      return "BadWindow";
    case BadPixmap:
      return "BadPixmap";
    case BadAtom:
      return "BadAtom";
    case BadMatch:
      return "BadMatch";
    case BadDrawable:
      return "BadDrawable";
    case BadAccess:
      return "BadAccess";
    case BadAlloc:
      return "BadAlloc";
    case BadImplementation:
      return "BadImplementation";
    default:
      return "X error";
  }
}

}  // namespace mentovo::x11
