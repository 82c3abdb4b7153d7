#include "platform/linux/x11/x11_desktop_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/x11/x11_button_latch.hpp"
#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/linux/x11/x_properties.hpp"
#include "platform/linux/x11/x_ptr.hpp"
#include "platform/linux/x11/x_window_tree.hpp"

namespace mentovo::x11 {

struct X11DesktopWindows::Atoms {
  explicit Atoms(Display* d)
      : active(XInternAtom(d, "_NET_ACTIVE_WINDOW", False)),
        pid(XInternAtom(d, "_NET_WM_PID", False)),
        name(XInternAtom(d, "_NET_WM_NAME", False)),
        utf8(XInternAtom(d, "UTF8_STRING", False)),
        wm_state(XInternAtom(d, "WM_STATE", False)),
        net_state(XInternAtom(d, "_NET_WM_STATE", False)),
        hidden(XInternAtom(d, "_NET_WM_STATE_HIDDEN", False)),
        frame_extents(XInternAtom(d, "_NET_FRAME_EXTENTS", False)),
        gtk_extents(XInternAtom(d, "_GTK_FRAME_EXTENTS", False)),
        type(XInternAtom(d, "_NET_WM_WINDOW_TYPE", False)),
        type_desktop(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False)),
        type_dock(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False)),
        client_list(XInternAtom(d, "_NET_CLIENT_LIST", False)),
        stacking(XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False)) {}
  Atom active, pid, name, utf8, wm_state, net_state, hidden, frame_extents, gtk_extents, type,
      type_desktop, type_dock, client_list, stacking;
};

std::unique_ptr<X11DesktopWindows> X11DesktopWindows::open(const char* display_name) {
  install_error_handler();
  Display* d = XOpenDisplay(display_name);
  if (d == nullptr) return nullptr;
  return std::unique_ptr<X11DesktopWindows>(new X11DesktopWindows(d));
}

X11DesktopWindows::X11DesktopWindows(Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      atoms_(std::make_unique<Atoms>(display)),
      latch_(ButtonLatch::open(DisplayString(display))) {}

X11DesktopWindows::~X11DesktopWindows() { XCloseDisplay(display_); }

// The window that carries WM_STATE at or below the given one: the client a
// reparenting window manager wrapped in its frame.
Window X11DesktopWindows::client_of(Window window) {
  if (window == None || window == root_) return None;
  if (!long_property(display_, window, atoms_->wm_state, atoms_->wm_state).empty()) return window;
  ErrorTrap trap(display_);
  Window root_ret = None, parent = None;
  Window* raw = nullptr;
  unsigned int count = 0;
  Window found = None;
  const bool listed = XQueryTree(display_, window, &root_ret, &parent, &raw, &count) != 0;
  XPtr<Window> children(raw);
  if (listed) {
    for (unsigned int i = 0; i < count && found == None; ++i) {
      if (!long_property(display_, children.get()[i], atoms_->wm_state, atoms_->wm_state).empty()) {
        found = children.get()[i];
      }
    }
  }
  return found;
}

std::optional<std::uint64_t> X11DesktopWindows::foreground() {
  std::lock_guard<std::mutex> g(mutex_);
  auto active = long_property(display_, root_, atoms_->active, XA_WINDOW);
  if (!active.empty() && active[0] != 0) return static_cast<std::uint64_t>(active[0]);
  // Without a window manager: climb from the focus to the top level.
  ErrorTrap trap(display_);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == root_) return std::nullopt;
  std::optional<Window> top = top_level_of(display_, focus);
  if (!top) return std::nullopt;
  Window client = client_of(*top);
  return static_cast<std::uint64_t>(client != None ? client : *top);
}

std::int64_t X11DesktopWindows::window_pid(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto pid = long_property(display_, static_cast<Window>(window), atoms_->pid, XA_CARDINAL);
  return pid.empty() ? 0 : static_cast<std::int64_t>(static_cast<std::uint32_t>(pid[0]));
}

std::string X11DesktopWindows::window_title(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto w = static_cast<Window>(window);
  if (auto name = text_property(display_, w, atoms_->name, atoms_->utf8)) return *name;
  ErrorTrap trap(display_);
  XTextProperty prop{};
  std::string out;
  if (XGetWMName(display_, w, &prop) != 0 && prop.value != nullptr) {
    XPtr<unsigned char> value(prop.value);
    char** raw = nullptr;
    int count = 0;
    const int rc = Xutf8TextPropertyToTextList(display_, &prop, &raw, &count);
    StringListPtr list(raw);
    if (rc >= Success && count > 0 && list) out = list.get()[0];
  }
  return out;
}

bool X11DesktopWindows::is_minimised(Window window) {
  auto state = long_property(display_, window, atoms_->wm_state, atoms_->wm_state);
  if (!state.empty() && state[0] == IconicState) return true;
  auto net = long_property(display_, window, atoms_->net_state, XA_ATOM);
  return std::find(net.begin(), net.end(), static_cast<long>(atoms_->hidden)) != net.end();
}

std::optional<Rect> X11DesktopWindows::frame_rect(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto w = static_cast<Window>(window);
  if (w == None) return std::nullopt;
  ErrorTrap trap(display_);
  XWindowAttributes attrs{};
  if (XGetWindowAttributes(display_, w, &attrs) == 0 || trap.seen() != 0) return std::nullopt;
  if (attrs.map_state != IsViewable || is_minimised(w)) return std::nullopt;
  int x = 0, y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child)) return std::nullopt;
  double left = x, top = y, width = attrs.width, height = attrs.height;
  // Decorations drawn by the window manager belong to the visible frame...
  auto frame = long_property(display_, w, atoms_->frame_extents, XA_CARDINAL);
  if (frame.size() == 4) {
    left -= frame[0];
    top -= frame[2];
    width += frame[0] + frame[1];
    height += frame[2] + frame[3];
  }
  // ...shadows drawn by the client do not.
  auto shadow = long_property(display_, w, atoms_->gtk_extents, XA_CARDINAL);
  if (shadow.size() == 4) {
    left += shadow[0];
    top += shadow[2];
    width -= shadow[0] + shadow[1];
    height -= shadow[2] + shadow[3];
  }
  if (trap.sync() != 0) return std::nullopt;
  return Rect{left, top, width, height};
}

WindowKind X11DesktopWindows::window_kind(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto types = long_property(display_, static_cast<Window>(window), atoms_->type, XA_ATOM);
  for (long t : types) {
    if (t == static_cast<long>(atoms_->type_desktop)) return WindowKind::desktop;
    if (t == static_cast<long>(atoms_->type_dock)) return WindowKind::dock;
  }
  return WindowKind::normal;
}

std::string X11DesktopWindows::process_file_name(std::int64_t pid) {
  return linux_process_file_name(pid);
}

std::int64_t X11DesktopWindows::own_pid() { return static_cast<std::int64_t>(::getpid()); }

std::optional<std::vector<std::uint64_t>> X11DesktopWindows::top_level_windows() {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  const int rc = XGetWindowProperty(display_, root_, atoms_->client_list, 0, 1 << 16, False,
                                    XA_WINDOW, &type, &format, &count, &after, &raw);
  XPtr<unsigned char> data(raw);
  // Without the list (no EWMH window manager) nothing can be vouched for.
  if (rc != Success || type != XA_WINDOW || format != 32) return std::nullopt;
  std::vector<std::uint64_t> out;
  const auto* ids = reinterpret_cast<const unsigned long*>(data.get());
  for (unsigned long i = 0; i < count; ++i) out.push_back(static_cast<std::uint64_t>(ids[i]));
  return out;
}

std::uint64_t X11DesktopWindows::shell_window() {
  std::lock_guard<std::mutex> g(mutex_);
  auto clients = long_property(display_, root_, atoms_->client_list, XA_WINDOW);
  for (long c : clients) {
    auto types = long_property(display_, static_cast<Window>(c), atoms_->type, XA_ATOM);
    if (std::find(types.begin(), types.end(), static_cast<long>(atoms_->type_desktop)) !=
        types.end()) {
      return static_cast<std::uint64_t>(c);
    }
  }
  return 0;
}

Rect X11DesktopWindows::primary_screen() {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  int count = 0;
  MonitorsPtr owned(XRRGetMonitors(display_, root_, True, &count));
  const XRRMonitorInfo* monitors = owned.get();
  Rect out{0, 0, static_cast<double>(DisplayWidth(display_, DefaultScreen(display_))),
           static_cast<double>(DisplayHeight(display_, DefaultScreen(display_)))};
  if (monitors != nullptr) {
    for (int i = 0; i < count; ++i) {
      if (monitors[i].primary || i == 0) {
        out = Rect{static_cast<double>(monitors[i].x), static_cast<double>(monitors[i].y),
                   static_cast<double>(monitors[i].width), static_cast<double>(monitors[i].height)};
        if (monitors[i].primary) break;
      }
    }
  }
  return out;
}

std::optional<ScreenPoint> X11DesktopWindows::cursor_pos() {
  constexpr std::chrono::milliseconds kCursorFresh{250};
  std::lock_guard<std::mutex> g(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // The move flag is taken before the query, so a move during it is read
  // at the next call.
  const bool moved = latch_ == nullptr || latch_->take_moved();
  if (!moved && cursor_ && now - cursor_at_ < kCursorFresh) return cursor_;
  cursor_.reset();
  ErrorTrap trap(display_);
  Window root_ret = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display_, root_, &root_ret, &child, &rx, &ry, &wx, &wy, &mask)) {
    return std::nullopt;
  }
  cursor_ = ScreenPoint{static_cast<double>(rx), static_cast<double>(ry)};
  cursor_at_ = now;
  return cursor_;
}

// The window manager's stacking list runs from the bottom up.
std::optional<WindowHit> X11DesktopWindows::window_at(ScreenPoint point) {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  const auto stack = long_property(display_, root_, atoms_->stacking, XA_WINDOW);
  const int px = static_cast<int>(point.x), py = static_cast<int>(point.y);
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const auto w = static_cast<Window>(*it);
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(display_, w, &attrs) == 0 || attrs.map_state != IsViewable) continue;
    int cx = 0, cy = 0;
    Window child = None;
    if (!XTranslateCoordinates(display_, root_, w, px, py, &cx, &cy, &child)) continue;
    if (cx < 0 || cy < 0 || cx >= attrs.width || cy >= attrs.height) continue;
    return WindowHit{static_cast<std::uint64_t>(w),
                     ScreenPoint{static_cast<double>(cx), static_cast<double>(cy)}};
  }
  return std::nullopt;
}

std::optional<DesktopStir> X11DesktopWindows::wait_for_stir(std::chrono::milliseconds limit,
                                                            std::stop_token stop) {
  // Not under the mutex: the other reads go on while a thread sleeps here.
  if (!latch_) return std::nullopt;
  return latch_->wait(limit, stop);
}

bool X11DesktopWindows::left_button_down() {
  std::lock_guard<std::mutex> g(mutex_);
  // The latch alone when there is one: mixing in the pointer query, which can
  // run ahead of the latch's events, would read one click as two.
  if (latch_) return latch_->take();
  ErrorTrap trap(display_);
  Window root_ret = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display_, root_, &root_ret, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  return (mask & Button1Mask) != 0;
}

}  // namespace mentovo::x11

namespace mentovo::x11 {

void X11DesktopWindows::activate(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  // Source 2 (a pager): window managers honour it without focus-stealing checks.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(window);
  e.xclient.message_type = atoms_->active;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display_);
}

}  // namespace mentovo::x11
