/*
 * Grabs key combinations on the X root window and reports their presses and releases to a handler.
 * grab parses the text, grabs the key once for each state of the lock keys and keeps it in a list;
 * the event filter set up by the constructor compares key events with that list. Without an X11
 * display the filter is not installed and grab returns false. The destructor removes the filter
 * and then the grabs.
 */
#include "platform/linux/gtk/x_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/linux/c_callback.hpp"

namespace mentovo {
namespace {

// The modifiers that count when a press is compared. The lock bits are left out, so their state
// cannot spoil a match.
constexpr unsigned kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
// Caps Lock and Num Lock must not stop a hotkey.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

struct Combination {
  KeySym keysym = NoSymbol;
  unsigned modifiers = 0;
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
  return out;
}

// The part after the last plus is the key, the parts before it are modifiers: "Ctrl+Shift+a" gives
// ControlMask | ShiftMask and the keysym of "a". An unknown modifier, an unknown key or an empty
// part gives none.
std::optional<Combination> parse(std::string_view text) {
  Combination c;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    std::string part =
        lower(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) {
      KeySym sym = XStringToKeysym(part.c_str());
      // X keysym names are case-sensitive and lower() has changed this one, so it is looked up
      // again in its proper spelling.
      if (sym == NoSymbol && part == "escape") sym = XStringToKeysym("Escape");
      if (sym == NoSymbol) return std::nullopt;
      c.keysym = sym;
      return c;
    }
    if (part == "ctrl" || part == "control") {
      c.modifiers |= ControlMask;
    } else if (part == "alt") {
      c.modifiers |= Mod1Mask;
    } else if (part == "shift") {
      c.modifiers |= ShiftMask;
    } else if (part == "super") {
      c.modifiers |= Mod4Mask;
    } else {
      return std::nullopt;
    }
    start = plus + 1;
  }
}

struct Grab {
  std::string text;
  Combination combination;
  KeyCode keycode = 0;
  // True from a reported press until its release.
  bool down = false;
};

}  // namespace

struct XHotkeys::Impl {
  Handler handler;
  Display* display = nullptr;
  Window root = 0;
  std::vector<Grab> grabs;

  // True when every lock variant was grabbed.
  bool grab_keys(Grab& g) {
    g.keycode = XKeysymToKeycode(display, g.combination.keysym);
    // Zero means that no key of the current keyboard mapping gives this keysym.
    if (g.keycode == 0) return false;
    GdkDisplay* gdk = gdk_display_get_default();
    // A refused grab, for instance one another program already holds, comes back as an X error and
    // not as a return value. The trap catches it, and the pop waits for the server, so errors from
    // the whole loop are known by then.
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned variant : kLockVariants) {
      XGrabKey(display, g.keycode, g.combination.modifiers | variant, root, False, GrabModeAsync,
               GrabModeAsync);
    }
    if (gdk_x11_display_error_trap_pop(gdk) == 0) return true;
    // If one variant is refused, the others are given back, or the hotkey would work only in some
    // states of the lock keys.
    ungrab_keys(g);
    return false;
  }

  void ungrab_keys(const Grab& g) {
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    for (unsigned variant : kLockVariants) {
      XUngrabKey(display, g.keycode, g.combination.modifiers | variant, root);
    }
    gdk_x11_display_error_trap_pop_ignored(gdk);
  }

  GdkFilterReturn filter(XEvent* event) {
    // The keyboard mapping changed, so a keysym may now sit on another key. Each old keycode is
    // released first, because grab_keys overwrites it with the new one.
    if (event->type == MappingNotify) {
      XRefreshKeyboardMapping(&event->xmapping);
      for (auto& g : grabs) {
        ungrab_keys(g);
        grab_keys(g);
      }
      return GDK_FILTER_CONTINUE;
    }
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const XKeyEvent& key = event->xkey;
    if (key.window != root) return GDK_FILTER_CONTINUE;
    bool pressed = event->type == KeyPress;
    for (auto& g : grabs) {
      if (g.keycode != key.keycode) continue;
      if (pressed) {
        // The modifiers must match exactly: with "ctrl+a" grabbed, Ctrl+Shift+a does not count,
        // while Ctrl+a with Caps Lock on does.
        if ((key.state & kModifierMask) != g.combination.modifiers) continue;
        // Auto-repeat sends presses without releases: one press counts.
        if (g.down) return GDK_FILTER_REMOVE;
        g.down = true;
      } else {
        // A release matches by key alone: the user may let go of Ctrl first.
        if (!g.down) continue;
        g.down = false;
      }
      // Copied because the handler may ungrab this very hotkey, which would destroy `g`. For the
      // same reason the loop is left right after the call.
      std::string text = g.text;
      handler(text, pressed, static_cast<std::uint32_t>(key.time));
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    return run_from_c(
        [&] { return static_cast<Impl*>(data)->filter(static_cast<XEvent*>(xevent)); });
  }
};

XHotkeys::XHotkeys(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  GdkDisplay* gdk = gdk_display_get_default();
  // The display stays null here, and grab and the destructor test for that.
  if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return;
  impl_->display = gdk_x11_display_get_xdisplay(gdk);
  impl_->root = DefaultRootWindow(impl_->display);
  Bool supported = False;
  // Asks for auto-repeat without releases in between; the `down` test in filter relies on it to
  // report a held key once.
  XkbSetDetectableAutoRepeat(impl_->display, True, &supported);
  // A null window makes the filter see the events of all windows, which is how those of the root
  // arrive. It holds a plain pointer to the Impl, so it must be removed before the Impl goes.
  gdk_window_add_filter(nullptr, &Impl::on_event, impl_.get());
}

XHotkeys::~XHotkeys() {
  if (impl_->display == nullptr) return;
  gdk_window_remove_filter(nullptr, &Impl::on_event, impl_.get());
  ungrab_all();
}

bool XHotkeys::grab(std::string_view text) {
  if (impl_->display == nullptr) return false;
  for (const auto& g : impl_->grabs) {
    // Grabbing the same text again succeeds and keeps the one entry.
    if (g.text == text) return true;
  }
  auto combination = parse(text);
  if (!combination) return false;
  Grab g{std::string(text), *combination, 0, false};
  if (!impl_->grab_keys(g)) return false;
  impl_->grabs.push_back(std::move(g));
  return true;
}

// A text that was not grabbed is ignored. The erase invalidates the iterator, so the loop ends
// there.
void XHotkeys::ungrab(std::string_view text) {
  auto& grabs = impl_->grabs;
  for (auto it = grabs.begin(); it != grabs.end(); ++it) {
    if (it->text != text) continue;
    impl_->ungrab_keys(*it);
    grabs.erase(it);
    return;
  }
}

void XHotkeys::ungrab_all() {
  for (const auto& g : impl_->grabs) impl_->ungrab_keys(g);
  impl_->grabs.clear();
}

}  // namespace mentovo
