#pragma once
// Reading window properties: atoms, cardinals and UTF-8 text.

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace mentovo::x11 {

// The 32-bit items of a property (longs, as Xlib returns them).
std::vector<long> long_property(Display* display, Window window, Atom property, Atom type);
std::optional<std::string> text_property(Display* display, Window window, Atom property, Atom type);

}  // namespace mentovo::x11
