#pragma once
// The program's own windows, as the rest of the program may touch them.
// Callable from any thread: changes are carried out on the main thread, in
// the order asked. Window operations never report failure: a failed one is
// ignored. An operation on a label that has no window does nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"
#include "util/result.hpp"

namespace mentovo {

// A monitor: position and size in physical pixels.
struct Monitor {
  double x = 0, y = 0, width = 0, height = 0;
  double scale = 1;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Everything a window is built with. Sizes and positions are logical pixels.
struct WindowSpec {
  std::string label{};
  std::string page{};  // an embedded page, with an optional query: "overlay.html?x=0"
  std::string title{};
  double width = 800, height = 600;
  double min_width = 0, min_height = 0;
  std::optional<double> x{}, y{};  // unset: the shell places the window
  bool centered = false;           // on the primary monitor
  bool resizable = true;
  bool visible = true;
  bool transparent = false;
  bool decorations = true;
  bool always_on_top = false;
  bool focused = true;
  bool taskbar = true;
  bool protect = false;
  bool click_through = false;
  Rgba background{255, 255, 255, 255};
};

// A window floating over the user's work: see-through and frameless, above
// other windows, never taking the focus or a taskbar entry, hidden until
// shown, and kept out of screen recordings unless the user allows them.
inline void make_floating(WindowSpec& spec, bool recordable) {
  spec.visible = false;
  spec.transparent = true;
  spec.decorations = false;
  spec.always_on_top = true;
  spec.focused = false;
  spec.taskbar = false;
  spec.protect = !recordable;
  spec.background = Rgba{0, 0, 0, 0};
}

// Where an overlay page's mascot stands: its centre and size in physical
// pixels of the whole screen, and how it looks.
struct CompanionPlace {
  bool shown = false;
  double x = 0, y = 0, size = 32;
  std::string mood = "idle";
  double mouth = -1;  // the lip-sync level 0..1; below 0 none
  bool still = false;
};

class Windows {
 public:
  virtual ~Windows() = default;

  // Builds a web-view window; the failure carries the shell's text.
  virtual Status build(const WindowSpec& spec) = 0;
  virtual bool exists(std::string_view label) const = 0;
  virtual std::vector<std::string> labels() const = 0;
  // Empty when the question cannot be answered.
  virtual std::optional<bool> is_visible(std::string_view label) const = 0;
  virtual std::optional<bool> is_minimised(std::string_view label) const = 0;

  virtual void show(std::string_view label) = 0;
  virtual void hide(std::string_view label) = 0;
  virtual void minimise(std::string_view label) = 0;
  virtual void unminimise(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  virtual void destroy(std::string_view label) = 0;
  virtual void set_always_on_top(std::string_view label, bool on) = 0;
  // Clicks pass through the window to what lies below it.
  virtual void set_click_through(std::string_view label, bool on) = 0;
  virtual void set_size(std::string_view label, double width, double height) = 0;
  // Physical pixels of the whole virtual screen (the outer frame's corner).
  virtual void set_physical_position(std::string_view label, double x, double y) = 0;
  virtual void set_physical_size(std::string_view label, double width, double height) = 0;
  // The outer frame in physical pixels; empty when it cannot be read.
  virtual std::optional<Rect> outer_rect(std::string_view label) const = 0;
  virtual std::optional<double> scale_factor(std::string_view label) const = 0;
  // Moves the window with the mouse as if its title bar were dragged.
  virtual void start_drag(std::string_view label) = 0;
  // Paints the page anew from nothing, so that a transparent page whose
  // drawings moved or went keeps no copies of them on the screen.
  virtual void paint_afresh(std::string_view label) = 0;

  // Whether the desktop draws the overlay pages' mascot itself; where it
  // does, the pages report where it stands instead of drawing it.
  virtual bool draws_companion() const { return false; }
  virtual void set_companion(std::string_view overlay, const CompanionPlace& place) {}

  // Empty when there is none or it cannot be found.
  virtual std::optional<Monitor> primary_monitor() const = 0;
  // Every monitor, in the order the display lists them.
  virtual std::vector<Monitor> monitors() const = 0;

  // Keeps every window of ours out of screen captures, or lets them in.
  virtual void apply_content_protection(bool protect) = 0;
  // Whether this desktop can keep windows out of other programs' captures at
  // all; where it cannot, the wish above is only recorded.
  virtual bool can_protect_content() const { return true; }

  // The global Escape hotkey, held only while something needs it.
  virtual void claim_escape(bool on) = 0;

  // Ends the event loop; the process exits with this code.
  virtual void exit_app(int code) = 0;
};

}  // namespace mentovo
