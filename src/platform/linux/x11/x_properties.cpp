#include "platform/linux/x11/x_properties.hpp"

#include <X11/Xatom.h>

#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/linux/x11/x_ptr.hpp"

namespace mentovo::x11 {

std::vector<long> long_property(Display* display, Window window, Atom property, Atom type) {
  ErrorTrap trap(display);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  std::vector<long> out;
  int rc = XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format,
                              &count, &after, &raw);
  XPtr<unsigned char> data(raw);
  if (rc == Success && data && format == 32) {
    auto* items = reinterpret_cast<long*>(data.get());
    out.assign(items, items + count);
  }
  return out;
}

std::optional<std::string> text_property(Display* display, Window window, Atom property,
                                         Atom type) {
  ErrorTrap trap(display);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  std::optional<std::string> out;
  int rc = XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format,
                              &count, &after, &raw);
  XPtr<unsigned char> data(raw);
  if (rc == Success && data && format == 8 && actual != None) {
    out = std::string(reinterpret_cast<char*>(data.get()), count);
  }
  return out;
}

}  // namespace mentovo::x11
