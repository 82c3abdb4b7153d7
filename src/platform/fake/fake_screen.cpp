/*
 * Test doubles for the desktop, kept as plain data behind one mutex per object: a test's setters
 * fill the state and the code under test reads it back through the platform interfaces, possibly
 * from other threads. Two parts also block: wait_for_stir sleeps until a setter records a stir,
 * and accessibility calls sleep while stalled, so a test can act in the middle of a call. Calls
 * such as activate, capture and hide_shown leave a record or a count to check afterwards.
 */
#include "platform/fake/fake_screen.hpp"

#include <algorithm>
#include <thread>
#include <utility>

namespace mentovo::fake {

std::optional<std::uint64_t> FakeDesktopWindows::foreground() {
  std::lock_guard<std::mutex> g(mutex_);
  return foreground_;
}

std::int64_t FakeDesktopWindows::window_pid(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.pid;
}

std::string FakeDesktopWindows::window_title(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second.title;
}

std::optional<Rect> FakeDesktopWindows::frame_rect(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(window);
  // A minimised window answers like an unknown handle here, though its title, pid and kind can
  // still be read.
  if (it == windows_.end() || it->second.minimised) return std::nullopt;
  return it->second.rect;
}

WindowKind FakeDesktopWindows::window_kind(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? WindowKind::normal : it->second.kind;
}

std::string FakeDesktopWindows::process_file_name(std::int64_t pid) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = processes_.find(pid);
  return it == processes_.end() ? std::string() : it->second;
}

std::int64_t FakeDesktopWindows::own_pid() {
  std::lock_guard<std::mutex> g(mutex_);
  return own_pid_;
}

std::uint64_t FakeDesktopWindows::shell_window() {
  std::lock_guard<std::mutex> g(mutex_);
  return shell_;
}

Rect FakeDesktopWindows::primary_screen() {
  std::lock_guard<std::mutex> g(mutex_);
  return primary_;
}

std::optional<std::vector<std::uint64_t>> FakeDesktopWindows::top_level_windows() {
  std::lock_guard<std::mutex> g(mutex_);
  // Lets callers tell a failed listing from an empty desktop. Otherwise handles come in ascending
  // order, as the map sorts them, not in stacking order.
  if (list_fails_) return std::nullopt;
  std::vector<std::uint64_t> out;
  for (const auto& [handle, w] : windows_) out.push_back(handle);
  return out;
}

void FakeDesktopWindows::fail_window_list(bool fail) {
  std::lock_guard<std::mutex> g(mutex_);
  list_fails_ = fail;
}

std::optional<ScreenPoint> FakeDesktopWindows::cursor_pos() {
  std::lock_guard<std::mutex> g(mutex_);
  return cursor_;
}

bool FakeDesktopWindows::left_button_down() {
  std::lock_guard<std::mutex> g(mutex_);
  // A click that began and ended between reads counts as down for one read, then the flag is
  // spent.
  bool down = left_down_ || pressed_since_read_;
  pressed_since_read_ = false;
  return down;
}

void FakeDesktopWindows::activate(std::uint64_t window) {
  std::lock_guard<std::mutex> g(mutex_);
  // Recorded even for an unknown handle, though only a known window becomes the foreground. No
  // stir is raised and stacking_ stays as it was.
  activated_.push_back(window);
  if (windows_.count(window) != 0) foreground_ = window;
}

std::optional<DesktopStir> FakeDesktopWindows::wait_for_stir(std::chrono::milliseconds limit,
                                                             std::stop_token stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto stirred = [this] { return stir_.pointer || stir_.window; };
  // A stir recorded before the call is returned at once, so one that lands between two waits is
  // not lost.
  if (!stirred()) {
    // wait_for_rest sleeps on the same condition variable and is woken here. The mutex is freed
    // only once the wait below has begun, so a stir set after that reaches a sleeping waiter.
    resting_ = true;
    stirred_.notify_all();
    stirred_.wait_for(lock, stop, limit, stirred);
    resting_ = false;
  }
  // Reading and resetting under one lock hands a stir to a single caller. Stirs merge: set_cursor
  // and set_foreground before one read give one result with both flags set. After a timeout or a
  // stop request without a stir, both are false.
  return std::exchange(stir_, DesktopStir{});
}

bool FakeDesktopWindows::wait_for_rest(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return stirred_.wait_for(lock, limit, [this] { return resting_; });
}

void FakeDesktopWindows::click_between_reads() {
  std::lock_guard<std::mutex> g(mutex_);
  pressed_since_read_ = true;
}

std::vector<std::uint64_t> FakeDesktopWindows::activated() const {
  std::lock_guard<std::mutex> g(mutex_);
  return activated_;
}

// Each handle in stacking_ must also be in windows_, as window_at looks it up with at(). With
// stacking_ {1, 2}, putting 1 in front gives {2, 1}; a new 3 put behind gives {3, 2, 1}; putting 2
// again without front keeps its place.
void FakeDesktopWindows::put(std::uint64_t handle, FakeWindow window, bool front) {
  std::lock_guard<std::mutex> g(mutex_);
  windows_[handle] = std::move(window);
  auto at = std::find(stacking_.begin(), stacking_.end(), handle);
  if (front) {
    foreground_ = handle;
    if (at != stacking_.end()) stacking_.erase(at);
    stacking_.push_back(handle);
  } else if (at == stacking_.end()) {
    stacking_.insert(stacking_.begin(), handle);
  }
}

std::optional<WindowHit> FakeDesktopWindows::window_at(ScreenPoint point) {
  std::lock_guard<std::mutex> g(mutex_);
  for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {
    const FakeWindow& w = windows_.at(*it);
    if (w.minimised) continue;
    // Left and top edges are inside, right and bottom outside: a window at x 100 with w 50 holds
    // 100 up to but not including 150, and a point at x 120 is reported as 20.
    const double cx = point.x - w.rect.x, cy = point.y - w.rect.y;
    if (cx >= 0 && cy >= 0 && cx < w.rect.w && cy < w.rect.h) return WindowHit{*it, {cx, cy}};
  }
  return std::nullopt;
}

void FakeDesktopWindows::set_foreground(std::optional<std::uint64_t> handle) {
  std::lock_guard<std::mutex> g(mutex_);
  foreground_ = handle;
  stir_.window = true;
  stirred_.notify_all();
}

void FakeDesktopWindows::set_process(std::int64_t pid, std::string file_name) {
  std::lock_guard<std::mutex> g(mutex_);
  processes_[pid] = std::move(file_name);
}

void FakeDesktopWindows::set_own_pid(std::int64_t pid) {
  std::lock_guard<std::mutex> g(mutex_);
  own_pid_ = pid;
}

void FakeDesktopWindows::set_shell(std::uint64_t handle) {
  std::lock_guard<std::mutex> g(mutex_);
  shell_ = handle;
}

void FakeDesktopWindows::set_primary(Rect screen) {
  std::lock_guard<std::mutex> g(mutex_);
  primary_ = screen;
}

void FakeDesktopWindows::set_cursor(std::optional<ScreenPoint> at, bool left_down) {
  std::lock_guard<std::mutex> g(mutex_);
  cursor_ = at;
  left_down_ = left_down;
  // Set even when the position is unchanged, so a change of the button alone also wakes a waiter.
  stir_.pointer = true;
  stirred_.notify_all();
}

void FakeDesktopWindows::warp_cursor(ScreenPoint at) {
  std::lock_guard<std::mutex> g(mutex_);
  cursor_ = at;
}

Result<std::vector<MonitorRect>> FakeScreenCapture::monitors() {
  std::lock_guard<std::mutex> g(mutex_);
  if (monitors_error_) return fail(*monitors_error_);
  return monitors_;
}

Result<Unit> FakeScreenCapture::capture(const MonitorRect& monitor, std::uint32_t x,
                                        std::uint32_t y, std::uint32_t w, std::uint32_t h,
                                        ScreenImage& image) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Recorded before the error check, so taken() also lists attempts that fail.
    taken_.push_back({monitor, x, y, w, h});
    if (capture_error_) return fail(*capture_error_);
    delay = delay_;
  }
  // Sleeps with the mutex free; otherwise parallel captures would queue up and their delays would
  // add.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  image.width = w;
  image.height = h;
  image.order = PixelOrder::rgbx;
  image.pixels.resize(std::size_t{w} * h * 4);
  for (std::uint32_t row = 0; row < h; ++row) {
    for (std::uint32_t col = 0; col < w; ++col) {
      std::uint8_t* p = &image.pixels[(std::size_t{row} * w + col) * 4];
      // The first two bytes carry the low byte of the desktop position: on a monitor at x 1920, x
      // 0 and col 5 give 1925, stored as 133. The pattern repeats every 256 pixels.
      p[0] = static_cast<std::uint8_t>((monitor.x + x + col) & 0xff);
      p[1] = static_cast<std::uint8_t>((monitor.y + y + row) & 0xff);
      p[2] = 128;
      p[3] = 255;
    }
  }
  return Unit{};
}

void FakeScreenCapture::set_monitors(std::vector<MonitorRect> monitors) {
  std::lock_guard<std::mutex> g(mutex_);
  monitors_ = std::move(monitors);
}

void FakeScreenCapture::fail_monitors(std::string text) {
  std::lock_guard<std::mutex> g(mutex_);
  monitors_error_ = std::move(text);
}

void FakeScreenCapture::fail_capture(std::string text) {
  std::lock_guard<std::mutex> g(mutex_);
  capture_error_ = std::move(text);
}

void FakeScreenCapture::set_delay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> g(mutex_);
  delay_ = delay;
}

std::vector<FakeScreenCapture::Taken> FakeScreenCapture::taken() const {
  std::lock_guard<std::mutex> g(mutex_);
  return taken_;
}

std::vector<std::string> FakeOwnWindows::hide_shown(const Rect& area) {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::string> labels;
  for (Window& w : windows_) {
    // Windows already hidden are left out of the result, so with distinct labels show_again brings
    // back just what this call took away.
    if (!w.shown || !overlaps(w.rect, area)) continue;
    w.shown = false;
    labels.push_back(w.label);
  }
  if (!labels.empty()) ++hides_;
  return labels;
}

void FakeOwnWindows::show_again(const std::vector<std::string>& labels) {
  std::lock_guard<std::mutex> g(mutex_);
  // Counted even when no label matches, unlike hides_, which needs at least one window hidden.
  ++shows_;
  for (Window& w : windows_) {
    if (std::find(labels.begin(), labels.end(), w.label) != labels.end()) w.shown = true;
  }
}

void FakeOwnWindows::set_shown(int count) {
  std::lock_guard<std::mutex> g(mutex_);
  windows_.clear();
  for (int i = 0; i < count; ++i)
    windows_.push_back({"own" + std::to_string(i), {-1e6, -1e6, 2e6, 2e6}});
}

void FakeOwnWindows::add_shown(const std::string& label, const Rect& rect) {
  std::lock_guard<std::mutex> g(mutex_);
  windows_.push_back({label, rect});
}

int FakeOwnWindows::shown() const {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(
      std::count_if(windows_.begin(), windows_.end(), [](const Window& w) { return w.shown; }));
}

bool FakeOwnWindows::is_shown(const std::string& label) const {
  std::lock_guard<std::mutex> g(mutex_);
  for (const Window& w : windows_) {
    if (w.label == label) return w.shown;
  }
  return false;
}

int FakeOwnWindows::hides() const {
  std::lock_guard<std::mutex> g(mutex_);
  return hides_;
}

int FakeOwnWindows::shows() const {
  std::lock_guard<std::mutex> g(mutex_);
  return shows_;
}

// Shares its rectangle with live_, so a move is seen through elements handed out before it. The
// owner is held by plain pointer and must outlive its elements.
class FakeAccessibility::Element final : public AccessibleElement {
 public:
  explicit Element(std::shared_ptr<std::optional<AccessibleRect>> live, FakeAccessibility* owner)
      : live_(std::move(live)), owner_(owner) {}
  std::optional<AccessibleRect> current_rect() override {
    std::unique_lock<std::mutex> l(owner_->mutex_);
    // Counted before the wait, so a test can learn from calls() that a stalled call has arrived.
    // The wait frees the mutex, which lets calls() and release() through.
    ++owner_->calls_;
    owner_->released_.wait(l, [&] { return !owner_->stalled_; });
    return *live_;
  }

 private:
  std::shared_ptr<std::optional<AccessibleRect>> live_;
  FakeAccessibility* owner_;
};

bool FakeAccessibility::start() {
  std::lock_guard<std::mutex> g(mutex_);
  return startable_;
}

// The limit is ignored: the whole tree comes back, or an empty list for a window without one.
std::vector<AccessibleNode> FakeAccessibility::on_screen_descendants(const WindowInfo& window,
                                                                     std::size_t) {
  std::unique_lock<std::mutex> l(mutex_);
  ++calls_;
  released_.wait(l, [&] { return !stalled_; });
  std::vector<AccessibleNode> out;
  auto it = trees_.find(window.handle);
  if (it == trees_.end()) return out;
  auto& live = live_[window.handle];
  for (std::size_t i = 0; i < it->second.size(); ++i) {
    const Node& n = it->second[i];
    // n.rect stays as set_tree was given it; after a move only the element's current_rect shows
    // the new place.
    out.push_back({std::make_shared<Element>(live[i], this), n.name, n.control_type,
                   n.automation_id, n.rect, n.enabled});
  }
  return out;
}

void FakeAccessibility::set_tree(std::uint64_t window, std::vector<Node> nodes) {
  std::lock_guard<std::mutex> g(mutex_);
  // live_ and trees_ must keep equal lengths per window, as they are paired by index. New
  // rectangles are made here, so later moves do not reach elements of the replaced tree.
  auto& live = live_[window];
  live.clear();
  for (const Node& n : nodes)
    live.push_back(std::make_shared<std::optional<AccessibleRect>>(n.rect));
  trees_[window] = std::move(nodes);
}

void FakeAccessibility::move(std::uint64_t window, std::size_t index,
                             std::optional<AccessibleRect> rect) {
  std::lock_guard<std::mutex> g(mutex_);
  auto& live = live_[window];
  // Writes into the shared value, since a new pointer would cut off elements already handed out.
  // An index past the end is ignored.
  if (index < live.size()) *live[index] = rect;
}

void FakeAccessibility::set_startable(bool ok) {
  std::lock_guard<std::mutex> g(mutex_);
  startable_ = ok;
}

void FakeAccessibility::stall() {
  std::lock_guard<std::mutex> g(mutex_);
  stalled_ = true;
}

void FakeAccessibility::release() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    stalled_ = false;
  }
  // Several calls may be stalled at once, so all are woken.
  released_.notify_all();
}

int FakeAccessibility::calls() const {
  std::lock_guard<std::mutex> g(mutex_);
  return calls_;
}

}  // namespace mentovo::fake
