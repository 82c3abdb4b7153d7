#include "platform/linux/x11/x_error_trap.hpp"

#include <mutex>

namespace mentovo::x11 {
namespace {

thread_local int t_error = 0;

int record_error(Display*, XErrorEvent* event) {
  if (t_error == 0) t_error = event->error_code;
  return 0;
}

}  // namespace

void install_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(record_error); });
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), saved_(t_error) {
  install_error_handler();
  t_error = 0;
}

ErrorTrap::~ErrorTrap() { t_error = saved_; }

int ErrorTrap::sync() {
  XSync(display_, False);
  return t_error;
}

int ErrorTrap::seen() const { return t_error; }

const char* error_name(int code) {
  switch (code) {
    case BadRequest: return "BadRequest";
    case BadValue: return "BadValue";
    case BadWindow: return "BadWindow";
    case BadPixmap: return "BadPixmap";
    case BadAtom: return "BadAtom";
    case BadMatch: return "BadMatch";
    case BadDrawable: return "BadDrawable";
    case BadAccess: return "BadAccess";
    case BadAlloc: return "BadAlloc";
    case BadImplementation: return "BadImplementation";
    default: return "X error";
  }
}

}  // namespace mentovo::x11
