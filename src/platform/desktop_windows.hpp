#pragma once
// Other applications' top-level windows, the pointer and processes, as the
// screen code reads them. Reads never fail loudly: a window or process that
// cannot be read gives an empty or absent value. Callable from any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace mentovo {

// Desktop backgrounds and panels are never the user's working window.
enum class WindowKind { normal, desktop, dock };

struct ScreenPoint {
  double x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// What ended a wait for the user.
struct DesktopStir {
  bool pointer = false;  // it moved, or a button went down or up
  bool window = false;   // the focus moved, or the focused window's title, frame or state changed
  bool operator==(const DesktopStir&) const = default;
};

// A top-level window and a screen point in its client area's coordinates.
struct WindowHit {
  std::uint64_t window = 0;
  ScreenPoint client;
};

class DesktopWindows {
 public:
  virtual ~DesktopWindows() = default;

  // Every top-level application window the window manager lists, minimised
  // ones included; none when the list cannot be read.
  virtual std::optional<std::vector<std::uint64_t>> top_level_windows() = 0;
  // The window that has the keyboard focus, if any.
  virtual std::optional<std::uint64_t> foreground() = 0;
  // 0 when the owner is unknown.
  virtual std::int64_t window_pid(std::uint64_t window) = 0;
  // Valid UTF-8; empty when unreadable.
  virtual std::string window_title(std::uint64_t window) = 0;
  // The visible frame in screen pixels; none when the window is minimised,
  // unmapped or gone.
  virtual std::optional<Rect> frame_rect(std::uint64_t window) = 0;
  virtual WindowKind window_kind(std::uint64_t window) = 0;
  // The file name of the process's executable; empty when unreadable.
  virtual std::string process_file_name(std::int64_t pid) = 0;
  virtual std::int64_t own_pid() = 0;
  // The desktop's own window, 0 when there is none.
  virtual std::uint64_t shell_window() = 0;
  // The primary screen at the origin of the virtual desktop.
  virtual Rect primary_screen() = 0;
  virtual std::optional<ScreenPoint> cursor_pos() = 0;
  // The topmost top-level window under the point, ours included; none when
  // nothing is there or the stacking order cannot be read.
  virtual std::optional<WindowHit> window_at(ScreenPoint point) = 0;
  // Down now, or pressed at some moment since the previous call, so that a
  // click shorter than the polling interval is still seen.
  virtual bool left_button_down() = 0;
  // Blocks until the user stirs, the stop is asked for or the limit passes
  // (nothing set then). A stir that came since the previous wait ends the
  // next one at once. None, at once, from a desktop that cannot hear the
  // user: its caller polls.
  virtual std::optional<DesktopStir> wait_for_stir(std::chrono::milliseconds limit,
                                                   std::stop_token stop);
  // Brings the window to the front with the keyboard focus; failures ignored.
  virtual void activate(std::uint64_t window) = 0;
};

}  // namespace mentovo
