#pragma once
// Other applications' windows through EWMH on X11. One private display
// connection, used under a lock, so any thread may call.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/desktop_windows.hpp"

struct _XDisplay;

namespace mentovo::x11 {

class ButtonLatch;

class X11DesktopWindows final : public DesktopWindows {
 public:
  // Null when the display cannot be opened.
  static std::unique_ptr<X11DesktopWindows> open(const char* display_name = nullptr);
  ~X11DesktopWindows() override;

  std::optional<std::uint64_t> foreground() override;
  std::int64_t window_pid(std::uint64_t window) override;
  std::string window_title(std::uint64_t window) override;
  std::optional<Rect> frame_rect(std::uint64_t window) override;
  WindowKind window_kind(std::uint64_t window) override;
  std::string process_file_name(std::int64_t pid) override;
  std::int64_t own_pid() override;
  std::uint64_t shell_window() override;
  Rect primary_screen() override;
  std::optional<ScreenPoint> cursor_pos() override;
  std::optional<WindowHit> window_at(ScreenPoint point) override;
  bool left_button_down() override;
  // None without XInput 2.
  std::optional<DesktopStir> wait_for_stir(std::chrono::milliseconds limit,
                                           std::stop_token stop) override;
  void activate(std::uint64_t window) override;
  std::optional<std::vector<std::uint64_t>> top_level_windows() override;

 private:
  explicit X11DesktopWindows(_XDisplay* display);
  unsigned long client_of(unsigned long window);
  bool is_minimised(unsigned long window);

  std::mutex mutex_;
  _XDisplay* display_;
  unsigned long root_;  // the root window
  struct Atoms;
  std::unique_ptr<Atoms> atoms_;
  std::unique_ptr<ButtonLatch> latch_;  // null without XInput 2
  // The last pointer read; with the latch it is read again only after a
  // move, or once it is old (a warp makes no raw motion).
  std::optional<ScreenPoint> cursor_;
  std::chrono::steady_clock::time_point cursor_at_;
};

// The executable's file name of a process: /proc/<pid>/exe, else its comm.
std::string linux_process_file_name(std::int64_t pid);

}  // namespace mentovo::x11
