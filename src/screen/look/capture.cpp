#include "screen/look/capture.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/run_blocking.hpp"
#include "screen/look/image_scale.hpp"
#include "screen/look/jpeg.hpp"
#include "util/base64.hpp"
#include "util/saturate.hpp"

namespace mentovo {
namespace {

constexpr int kJpegQuality = 80;

bool holds(const MonitorRect& m, double x, double y) {
  return x >= m.x && x < static_cast<double>(m.x) + m.w && y >= m.y &&
         y < static_cast<double>(m.y) + m.h;
}

const MonitorRect& monitor_for(const std::vector<MonitorRect>& monitors, const Rect& r) {
  const double cx = r.x + r.w / 2;
  const double cy = r.y + r.h / 2;
  for (const MonitorRect& m : monitors) {
    if (holds(m, cx, cy)) return m;
  }
  return monitors.front();
}

}  // namespace

std::vector<Rect> monitor_areas(ScreenCapture& screen) {
  std::vector<Rect> out;
  if (auto monitors = screen.monitors()) {
    for (const MonitorRect& m : *monitors) {
      out.push_back({static_cast<double>(m.x), static_cast<double>(m.y), static_cast<double>(m.w),
                     static_cast<double>(m.h)});
    }
  }
  return out;
}

namespace {

// Shows the hidden windows again on every road out.
class HiddenOwnWindows {
 public:
  HiddenOwnWindows(OwnWindows* own, const Rect& area) : own_(own) {
    if (own_ != nullptr) own_->hide_for_capture(area);
  }
  ~HiddenOwnWindows() {
    if (own_ != nullptr) own_->show_hidden();
  }
  HiddenOwnWindows(const HiddenOwnWindows&) = delete;
  HiddenOwnWindows& operator=(const HiddenOwnWindows&) = delete;

 private:
  OwnWindows* own_;
};

// The part of the rectangle on the monitor that holds its centre, in screen
// pixels and in the monitor's own.
struct Region {
  MonitorRect monitor;
  double left = 0, top = 0;
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
};

Result<Region> region_of(ScreenCapture& screen, const Rect& rect) {
  auto monitors = screen.monitors();
  if (!monitors) return fail("screen not found: " + monitors.error());
  if (monitors->empty()) return fail("no screen");
  Region r;
  r.monitor = monitor_for(*monitors, rect);
  const MonitorRect& m = r.monitor;
  r.left = std::max(rect.x, static_cast<double>(m.x));
  r.top = std::max(rect.y, static_cast<double>(m.y));
  const double right = std::min(rect.x + rect.w, static_cast<double>(m.x) + m.w);
  const double bottom = std::min(rect.y + rect.h, static_cast<double>(m.y) + m.h);
  r.x = saturate_u32(std::max(0.0, r.left - m.x));
  r.y = saturate_u32(std::max(0.0, r.top - m.y));
  r.w = saturate_u32(std::max(1.0, right - r.left));
  r.h = saturate_u32(std::max(1.0, bottom - r.top));
  return r;
}

// The pixels of one shot, as captured and as scaled down.
struct ShotBuffers {
  ScreenImage captured;
  ScreenImage scaled;
};

// A screenful of fresh pages per shot costs more than the scaling and the
// encoding together, so the buffers of the last shot are kept for the next.
// One pair at most: a shot taken meanwhile on another thread gets its own,
// freed when it ends.
class HeldBuffers {
 public:
  HeldBuffers() {
    std::lock_guard<std::mutex> g(mutex_);
    buffers_ = spare_ ? std::move(spare_) : std::make_unique<ShotBuffers>();
  }
  ~HeldBuffers() {
    std::lock_guard<std::mutex> g(mutex_);
    if (!spare_) spare_ = std::move(buffers_);
  }
  HeldBuffers(const HeldBuffers&) = delete;
  HeldBuffers& operator=(const HeldBuffers&) = delete;

  ShotBuffers& operator*() { return *buffers_; }
  ShotBuffers* operator->() { return buffers_.get(); }

 private:
  static inline std::mutex mutex_;
  static inline std::unique_ptr<ShotBuffers> spare_;
  std::unique_ptr<ShotBuffers> buffers_;
};

Result<WindowShot> shot_of(const Region& region, std::uint32_t max_width, ShotBuffers& buffers) {
  WindowShot shot;
  shot.x = region.left;
  shot.y = region.top;
  shot.scale = 1;
  const ScreenImage* picture = &buffers.captured;
  if (max_width > 0 && picture->width > max_width) {
    const double h = std::round(static_cast<double>(picture->height) * max_width / picture->width);
    const auto height = std::max<std::uint32_t>(1, saturate_u32(h));
    ScreenImage& scaled = buffers.scaled;
    scale_image(*picture, max_width, height, scaled);
    shot.scale = static_cast<double>(max_width) / picture->width;
    picture = &scaled;
  }
  MENTOVO_TRY(jpeg, encode_jpeg(*picture, kJpegQuality));
  shot.jpeg = base64_encode(*jpeg);
  shot.width = picture->width;
  shot.height = picture->height;
  return shot;
}

// The window's own picture, where the system keeps one and nothing but our
// windows lies over the region: then nothing of ours needs hiding.
std::optional<WindowShot> window_content_shot(const Desktop& desktop, std::uint64_t window,
                                              const Rect& rect, std::uint32_t max_width) {
  if (!desktop.own) return std::nullopt;
  auto region = region_of(*desktop.capture, rect);
  if (!region) return std::nullopt;
  const auto sx = static_cast<std::int64_t>(region->monitor.x) + region->x;
  const auto sy = static_cast<std::int64_t>(region->monitor.y) + region->y;
  HeldBuffers buffers;
  if (!desktop.capture->capture_window_content(window, desktop.own->window_ids(), sx, sy, region->w,
                                               region->h, buffers->captured)) {
    return std::nullopt;
  }
  auto shot = shot_of(*region, max_width, *buffers);
  if (!shot) return std::nullopt;
  return std::move(*shot);
}

}  // namespace

Result<WindowShot> capture_window(ScreenCapture& screen, const Rect& rect,
                                  std::uint32_t max_width) {
  auto region = region_of(screen, rect);
  if (!region) return fail(region.error());
  HeldBuffers buffers;
  auto taken = screen.capture(region->monitor, region->x, region->y, region->w, region->h,
                              buffers->captured);
  if (!taken) return fail("capture failed: " + taken.error());
  return shot_of(*region, max_width, *buffers);
}

Result<WindowShot> capture_without_own_windows(const Desktop& desktop, const Rect& rect,
                                               std::uint32_t max_width,
                                               std::optional<std::uint64_t> window) {
  if (window) {
    if (auto shot = window_content_shot(desktop, *window, rect, max_width)) return std::move(*shot);
  }
  // The hiding returns once the screen shows what lay below ours.
  HiddenOwnWindows hidden(desktop.own.get(), rect);
  return capture_window(*desktop.capture, rect, max_width);
}

OneShot<Result<WindowShot>>::Receiver capture_in_background(Runtime& runtime,
                                                            const Desktop& desktop,
                                                            const Rect& rect,
                                                            std::uint32_t max_width,
                                                            std::optional<std::uint64_t> window) {
  return start_blocking(runtime.blocking, [desktop, rect, max_width, window] {
    return capture_without_own_windows(desktop, rect, max_width, window);
  });
}

}  // namespace mentovo
