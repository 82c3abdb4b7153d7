#include "platform/linux/x11/xi2_key_watcher.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/linux/x11/x_ptr.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo::x11 {
namespace {

// Right Ctrl on the evdev keyboard, for a layout that has moved Control_R.
constexpr int kEvdevRightControl = 105;

struct Listener {
  DisplayPtr display;
  int xi_opcode = 0;
  int right_control = kEvdevRightControl;
  std::function<void(const KeyWatchEvent&)> on_key;
};

bool has_xinput2(Display* display, int& opcode) {
  int event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
  // From 2.1 on, raw events arrive whatever grab another program holds; a
  // 2.0 client would miss the release of Right Ctrl during a grab.
  int major = 2, minor = 2;
  return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

void select_raw_keys(Display* display) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)];
  std::memset(bits, 0, sizeof bits);
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XSync(display, False);
}

void deliver(const Listener& l, XGenericEventCookie& cookie) {
  if (cookie.evtype != XI_RawKeyPress && cookie.evtype != XI_RawKeyRelease) return;
  const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
  KeyWatchEvent event;
  event.key = raw->detail == l.right_control ? WatchedKey::right_control : WatchedKey::other;
  event.down = cookie.evtype == XI_RawKeyPress;
  event.repeat = (raw->flags & XIKeyRepeat) != 0;
  l.on_key(event);
}

[[noreturn]] void listen(const Listener& l) {
  for (;;) {
    XEvent ev;
    XNextEvent(l.display.get(), &ev);
    XGenericEventCookie& cookie = ev.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != l.xi_opcode) continue;
    EventData data(l.display.get(), &cookie);
    if (data) deliver(l, cookie);
  }
}

}  // namespace

bool Xi2KeyWatcher::start(std::function<void(const KeyWatchEvent&)> on_key) {
  auto l = std::make_shared<Listener>();
  l->display.reset(XOpenDisplay(nullptr));
  Display* display = l->display.get();
  if (display == nullptr || !has_xinput2(display, l->xi_opcode)) return false;
  KeyCode code = XKeysymToKeycode(display, XK_Control_R);
  if (code != 0) l->right_control = code;
  l->on_key = std::move(on_key);
  select_raw_keys(display);
  // The connection lives as long as the process.
  return spawn_named_thread("qev-keys", [l] { listen(*l); });
}

}  // namespace mentovo::x11
