#pragma once
// Owning pointers for what Xlib hands out, so that every path out of a
// function, early returns included, frees it exactly once.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace mentovo::x11 {

struct XFreeData {
  void operator()(void* data) const noexcept { XFree(data); }
};

// Property data, window lists, keysym tables: anything released with XFree.
template <typename T>
using XPtr = std::unique_ptr<T, XFreeData>;

struct XClose {
  void operator()(Display* d) const noexcept { XCloseDisplay(d); }
  void operator()(XImage* image) const noexcept { XDestroyImage(image); }
  void operator()(XRRMonitorInfo* monitors) const noexcept { XRRFreeMonitors(monitors); }
  void operator()(char** list) const noexcept { XFreeStringList(list); }
};

using DisplayPtr = std::unique_ptr<Display, XClose>;
using ImagePtr = std::unique_ptr<XImage, XClose>;
using MonitorsPtr = std::unique_ptr<XRRMonitorInfo, XClose>;
using StringListPtr = std::unique_ptr<char*, XClose>;

// The extension data of a generic event, fetched for the scope's life.
class EventData {
 public:
  EventData(Display* display, XGenericEventCookie* cookie)
      : display_(display), cookie_(XGetEventData(display, cookie) ? cookie : nullptr) {}
  ~EventData() {
    if (cookie_ != nullptr) XFreeEventData(display_, cookie_);
  }
  EventData(const EventData&) = delete;
  EventData& operator=(const EventData&) = delete;
  explicit operator bool() const { return cookie_ != nullptr; }

 private:
  Display* display_;
  XGenericEventCookie* cookie_;
};

}  // namespace mentovo::x11
