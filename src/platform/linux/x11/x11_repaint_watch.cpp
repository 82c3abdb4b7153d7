/*
 * Watches the X server's unmap and damage events on a private connection until given windows are
 * off the screen. A cycle is begin, then the unmapping by the caller, then wait, which drains
 * events and marks each window first unmapped, then repainted. It succeeds once both marks stand
 * for every window and kQuiet has passed since the last repaint that counted. Both begin and wait
 * close a watch through end, so none leaks into the next.
 */
#include "platform/linux/x11/x11_repaint_watch.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>

#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/own_windows.hpp"

namespace mentovo::x11 {
namespace {

// Without a compositor the windows below repaint their uncovered parts one
// after another; a short lull after the last repaint over our area says
// they are done.
constexpr std::chrono::milliseconds kQuiet{10};

}  // namespace

std::unique_ptr<RepaintWatch> RepaintWatch::open(const char* display_name) {
  install_error_handler();
  Display* d = XOpenDisplay(display_name);
  if (d == nullptr) return nullptr;
  int event = 0, error = 0;
  if (!XDamageQueryExtension(d, &event, &error)) {
    XCloseDisplay(d);
    return nullptr;
  }
  return std::unique_ptr<RepaintWatch>(new RepaintWatch(d, event));
}

RepaintWatch::RepaintWatch(Display* display, int damage_event)
    : display_(display), damage_event_(damage_event) {}

RepaintWatch::~RepaintWatch() {
  end();
  XCloseDisplay(display_);
}

// areas[i] belongs to windows[i]: wait uses one index for both lists, so areas needs at least as
// many entries.
void RepaintWatch::begin(const std::vector<unsigned long>& windows,
                         const std::vector<Rect>& areas) {
  end();
  ErrorTrap trap(display_);
  windows_ = windows;
  areas_ = areas;
  for (unsigned long w : windows_) XSelectInput(display_, w, StructureNotifyMask);
  // The whole screen's repaints, as rectangles, only for this watch: kept
  // open they would pile up on a connection nobody reads.
  damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
  // The server must have taken the selections before the caller unmaps, or an unmap sent over
  // another connection could overtake them and wait would run to its limit.
  XSync(display_, False);
}

bool RepaintWatch::wait(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  std::vector<bool> unmapped(windows_.size(), false), repainted(windows_.size(), false);
  Clock::time_point last_repaint{};
  auto done = [&] {
    return std::all_of(repainted.begin(), repainted.end(), [](bool r) { return r; }) &&
           Clock::now() - last_repaint >= kQuiet;
  };
  bool met = false;
  for (;;) {
    // Drain before polling: poll sees only the socket, not events Xlib has already read into its
    // queue.
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type == UnmapNotify) {
        for (std::size_t i = 0; i < windows_.size(); ++i) {
          if (windows_[i] == e.xunmap.window) unmapped[i] = true;
        }
      } else if (e.type == damage_event_ + XDamageNotify) {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        const Rect area{static_cast<double>(d.area.x), static_cast<double>(d.area.y),
                        static_cast<double>(d.area.width), static_cast<double>(d.area.height)};
        for (std::size_t i = 0; i < windows_.size(); ++i) {
          // Only a repaint after the unmap can show what lay below.
          if (unmapped[i] && overlaps(areas_[i], area)) {
            repainted[i] = true;
            last_repaint = Clock::now();
          }
        }
      }
    }
    if (done()) {
      met = true;
      break;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    auto wake = deadline;
    // With all repaints in, only the lull is left to wait for: last repaint at 100 ms, now 104, so
    // sleep until 110; a new one at 108 moves that to 118.
    if (std::all_of(repainted.begin(), repainted.end(), [](bool r) { return r; })) {
      wake = std::min(wake, last_repaint + kQuiet);
    }
    // Rounded up, and at least 1: a remaining 0.4 ms cut down to 0 would make poll return at once
    // and the loop spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::max<long long>(1, ms)));
  }
  end();
  return met;
}

void RepaintWatch::end() {
  if (windows_.empty() && damage_ == 0) return;
  ErrorTrap trap(display_);
  for (unsigned long w : windows_) XSelectInput(display_, w, NoEventMask);
  if (damage_ != 0) XDamageDestroy(display_, damage_);
  damage_ = 0;
  windows_.clear();
  areas_.clear();
  XSync(display_, True);  // drops what came meanwhile
}

}  // namespace mentovo::x11
