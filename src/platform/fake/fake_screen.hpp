#pragma once
// Other applications' windows, monitors, pixels and accessibility trees as
// plain data, for tests.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "platform/accessibility.hpp"
#include "platform/desktop.hpp"

namespace mentovo::fake {

struct FakeWindow {
  std::string title;
  std::int64_t pid = 0;
  Rect rect;
  WindowKind kind = WindowKind::normal;
  bool minimised = false;
};

class FakeDesktopWindows final : public DesktopWindows {
 public:
  std::optional<std::vector<std::uint64_t>> top_level_windows() override;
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
  // The front-most window whose rect holds the point, unless minimised.
  std::optional<WindowHit> window_at(ScreenPoint point) override;
  bool left_button_down() override;
  // Woken by set_cursor and set_foreground.
  std::optional<DesktopStir> wait_for_stir(std::chrono::milliseconds limit,
                                           std::stop_token stop) override;
  void activate(std::uint64_t window) override;

  // Adds or replaces a window and, with front, brings it to the front.
  void put(std::uint64_t handle, FakeWindow window, bool front = true);
  void set_foreground(std::optional<std::uint64_t> handle);
  void set_process(std::int64_t pid, std::string file_name);
  void set_own_pid(std::int64_t pid);
  void set_shell(std::uint64_t handle);
  void set_primary(Rect screen);
  void set_cursor(std::optional<ScreenPoint> at, bool left_down);
  // Moves the pointer as a program's warp does: no stir wakes a waiter.
  void warp_cursor(ScreenPoint at);
  void fail_window_list(bool fail);
  // A press and release between two reads: the next read reports it once.
  void click_between_reads();
  std::vector<std::uint64_t> activated() const;
  // Until a caller sleeps in wait_for_stir with no stir pending, or the
  // limit; true when one does.
  bool wait_for_rest(std::chrono::milliseconds limit);

 private:
  mutable std::mutex mutex_;
  std::map<std::uint64_t, FakeWindow> windows_;
  std::vector<std::uint64_t> stacking_;  // bottom first
  std::map<std::int64_t, std::string> processes_;
  std::optional<std::uint64_t> foreground_;
  std::int64_t own_pid_ = 1;
  std::uint64_t shell_ = 0;
  Rect primary_{0, 0, 1920, 1080};
  std::optional<ScreenPoint> cursor_;
  bool left_down_ = false;
  bool pressed_since_read_ = false;
  bool list_fails_ = false;
  std::vector<std::uint64_t> activated_;
  std::condition_variable_any stirred_;
  DesktopStir stir_;
  bool resting_ = false;
};

// Pixels are a fixed function of the screen position, so a test can tell
// which region was taken.
class FakeScreenCapture final : public ScreenCapture {
 public:
  Result<std::vector<MonitorRect>> monitors() override;
  Result<Unit> capture(const MonitorRect& monitor, std::uint32_t x, std::uint32_t y,
                       std::uint32_t w, std::uint32_t h, ScreenImage& into) override;

  void set_monitors(std::vector<MonitorRect> monitors);
  void fail_monitors(std::string text);
  void fail_capture(std::string text);
  // Each capture waits this long (real time), to test running in parallel.
  void set_delay(std::chrono::milliseconds delay);

  struct Taken {
    MonitorRect monitor;
    std::uint32_t x, y, w, h;
  };
  std::vector<Taken> taken() const;

 private:
  mutable std::mutex mutex_;
  // One 1920x1080 screen; built by count, as g++ 12 takes a braced list
  // here for a read of uninitialised memory.
  std::vector<MonitorRect> monitors_ = std::vector<MonitorRect>(1, MonitorRect{0, 0, 1920, 1080});
  std::optional<std::string> monitors_error_;
  std::optional<std::string> capture_error_;
  std::chrono::milliseconds delay_{0};
  std::vector<Taken> taken_;
};

// Windows by label with their rectangles: shown() is how many are on screen;
// hides() how many hidings took at least one away and shows() how often they
// were brought back.
class FakeOwnWindows final : public OwnWindows {
 public:
  // That many windows, each covering the whole desktop.
  void set_shown(int count);
  void add_shown(const std::string& label, const Rect& rect);
  int shown() const;
  bool is_shown(const std::string& label) const;
  int hides() const;
  int shows() const;

 protected:
  std::vector<std::string> hide_shown(const Rect& area) override;
  void show_again(const std::vector<std::string>& labels) override;

 private:
  struct Window {
    std::string label;
    Rect rect;
    bool shown = true;
  };
  mutable std::mutex mutex_;
  std::vector<Window> windows_;
  int hides_ = 0;
  int shows_ = 0;
};

// A tree per window handle; the rectangle of a node can be moved later.
class FakeAccessibility final : public Accessibility {
 public:
  bool start() override;
  std::vector<AccessibleNode> on_screen_descendants(const WindowInfo& window,
                                                    std::size_t max) override;

  struct Node {
    std::string name;
    std::string control_type;
    std::string automation_id;
    std::optional<AccessibleRect> rect;
    bool enabled = true;
  };
  void set_tree(std::uint64_t window, std::vector<Node> nodes);
  // The current rectangle of the index-th node of a window's tree.
  void move(std::uint64_t window, std::size_t index, std::optional<AccessibleRect> rect);
  void set_startable(bool ok);
  // While stalled, every call waits until release().
  void stall();
  void release();
  int calls() const;

 private:
  class Element;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stalled_ = false;
  bool startable_ = true;
  int calls_ = 0;
  std::map<std::uint64_t, std::vector<Node>> trees_;
  std::map<std::uint64_t, std::vector<std::shared_ptr<std::optional<AccessibleRect>>>> live_;
};

}  // namespace mentovo::fake
