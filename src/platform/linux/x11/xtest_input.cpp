#include "platform/linux/x11/xtest_input.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/linux/x11/x_ptr.hpp"

namespace mentovo::x11 {
namespace {

constexpr std::array<KeySym, 30> kNamedKeysyms = {
    XK_Alt_L,  XK_Super_L,   XK_Control_L, XK_Shift_L, XK_Return, XK_space, XK_Tab,  XK_Escape,
    XK_Delete, XK_BackSpace, XK_Home,      XK_End,     XK_Up,     XK_Down,  XK_Left, XK_Right,
    XK_Prior,  XK_Next,      XK_F1,        XK_F2,      XK_F3,     XK_F4,    XK_F5,   XK_F6,
    XK_F7,     XK_F8,        XK_F9,        XK_F10,     XK_F11,    XK_F12};

// Key codes lent to characters the layout lacks stay lent this long (in
// lendings): a client may look the symbol up only when it handles the
// press, so taking it back at once could turn the press into nothing.
constexpr std::size_t kLentCodes = 8;

}  // namespace

// The core keyboard map: `per` keysyms for each code from `min`.
struct XTestInput::KeyMap {
  explicit KeyMap(Display* d) {
    XDisplayKeycodes(d, &min, &max);
    syms.reset(XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per));
  }
  KeyMap(const KeyMap&) = delete;
  KeyMap& operator=(const KeyMap&) = delete;

  KeySym at(int code, int column) const {
    if (!syms || column >= per) return NoSymbol;
    return syms.get()[(code - min) * per + column];
  }
  bool empty_code(int code) const {
    for (int c = 0; c < per; ++c) {
      if (at(code, c) != NoSymbol) return false;
    }
    return true;
  }

  int min = 0, max = 0, per = 0;
  XPtr<KeySym> syms;
};

namespace {

class NoInput final : public InputSynth {
 public:
  void move_cursor(std::int32_t, std::int32_t) override {}
  void move_cursor_by(std::int32_t, std::int32_t) override {}
  void mouse_button(MouseButton, bool) override {}
  void wheel(std::int64_t) override {}
  void hwheel(std::int64_t) override {}
  void key(const Key&, bool) override {}
};

}  // namespace

unsigned long keysym_of(const Key& key) {
  if (const auto* named = std::get_if<NamedKey>(&key.value)) {
    return kNamedKeysyms[static_cast<std::size_t>(*named)];
  }
  char32_t c = std::get<char32_t>(key.value);
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return c;
  return 0x01000000UL + c;
}

std::unique_ptr<XTestInput> XTestInput::open(const char* display_name) {
  install_error_handler();
  DisplayPtr d(XOpenDisplay(display_name));
  if (!d) return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d.get(), &event_base, &error_base, &major, &minor)) return nullptr;
  return std::unique_ptr<XTestInput>(new XTestInput(d.release()));
}

XTestInput::XTestInput(Display* display) : display_(display) {
  shift_keycode_ = XKeysymToKeycode(display_, XK_Shift_L);
}

XTestInput::~XTestInput() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    ErrorTrap trap(display_);
    for (const auto& [sym, stroke] : held_) release(stroke);
    held_.clear();
    for (const auto& [code, sym] : lent_) give_back(code);
    XSync(display_, False);
  }
  XCloseDisplay(display_);
}

void XTestInput::move_cursor(std::int32_t x, std::int32_t y) {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  flush();
}

void XTestInput::move_cursor_by(std::int32_t dx, std::int32_t dy) {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
  flush();
}

void XTestInput::mouse_button(MouseButton button, bool down) {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  XTestFakeButtonEvent(display_, button == MouseButton::right ? 3 : 1, down ? True : False,
                       CurrentTime);
  flush();
}

// Buttons 5 and 4 scroll down and up, 7 and 6 right and left.
void XTestInput::wheel(std::int64_t notches) { wheel_clicks(notches, 5, 4); }

void XTestInput::hwheel(std::int64_t notches) { wheel_clicks(notches, 7, 6); }

// One click per notch; a wheel of no notches sends nothing, as X has no
// such event.
void XTestInput::wheel_clicks(std::int64_t notches, unsigned int forward, unsigned int back) {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  unsigned int button = notches > 0 ? forward : back;
  std::uint64_t count =
      notches > 0 ? static_cast<std::uint64_t>(notches) : 0 - static_cast<std::uint64_t>(notches);
  count = std::min<std::uint64_t>(count, kMostWheelNotches);
  for (std::uint64_t i = 0; i < count; ++i) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
  }
  flush();
}

void XTestInput::key(const Key& key, bool down) {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  KeySym sym = keysym_of(key);
  if (!down) {
    auto it = held_.find(sym);
    if (it == held_.end()) return;
    release(it->second);
    held_.erase(it);
    flush();
    return;
  }
  if (auto it = held_.find(sym); it != held_.end()) {
    press(it->second);  // a repeat
    flush();
    return;
  }
  Stroke stroke;
  if (!stroke_for(sym, stroke)) return;
  press(stroke);
  held_[sym] = stroke;
  flush();
}

// The first level of a code types the symbol as it is; the second with Shift.
bool XTestInput::stroke_for(unsigned long keysym, Stroke& out) {
  KeyMap map(display_);
  if (!map.syms) return false;
  for (int column = 0; column < 2; ++column) {
    for (int code = map.min; code <= map.max; ++code) {
      if (map.at(code, column) != keysym) continue;
      if (column == 1 && shift_keycode_ == 0) continue;
      out = Stroke{static_cast<unsigned char>(code), column == 1};
      return true;
    }
  }
  int code = borrow_code(map);
  if (code == 0) return false;
  lend(static_cast<unsigned char>(code), keysym);
  out = Stroke{static_cast<unsigned char>(code), false};
  return true;
}

// A code with no symbols, from the top where no keyboard sends; when all
// lent codes are taken, the oldest one not held down comes back first.
int XTestInput::borrow_code(const KeyMap& map) {
  if (lent_.size() >= kLentCodes) {
    for (auto it = lent_.begin(); it != lent_.end(); ++it) {
      bool in_use = std::any_of(held_.begin(), held_.end(),
                                [&](const auto& h) { return h.second.keycode == it->first; });
      if (in_use) continue;
      unsigned char code = it->first;
      lent_.erase(it);
      return code;
    }
    return 0;
  }
  for (int code = map.max; code >= map.min; --code) {
    if (map.empty_code(code)) return code;
  }
  return 0;
}

void XTestInput::lend(unsigned char keycode, unsigned long keysym) {
  KeySym syms[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_, keycode, 2, syms, 1);
  XSync(display_, False);
  lent_.emplace_back(keycode, keysym);
}

void XTestInput::give_back(unsigned char keycode) {
  KeySym none[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(display_, keycode, 2, none, 1);
}

void XTestInput::press(const Stroke& stroke) {
  if (stroke.shift) XTestFakeKeyEvent(display_, shift_keycode_, True, CurrentTime);
  XTestFakeKeyEvent(display_, stroke.keycode, True, CurrentTime);
}

void XTestInput::release(const Stroke& stroke) {
  XTestFakeKeyEvent(display_, stroke.keycode, False, CurrentTime);
  if (stroke.shift) XTestFakeKeyEvent(display_, shift_keycode_, False, CurrentTime);
}

// Events of this connection are not read, but the server sends every
// client the keyboard's mapping changes; dropping them keeps the queue small.
void XTestInput::flush() {
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
  }
}

std::shared_ptr<InputSynth> make_x11_input() {
  std::shared_ptr<InputSynth> input = XTestInput::open();
  if (!input) return std::make_shared<NoInput>();
  return input;
}

}  // namespace mentovo::x11
