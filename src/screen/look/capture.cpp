#include "screen/look/capture.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/run_blocking.hpp"
#include "util/base64.hpp"
#include "screen/look/image_scale.hpp"
#include "screen/look/jpeg.hpp"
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

}  // namespace

Result<WindowShot> capture_window(ScreenCapture& screen, const Rect& rect,
                                  std::uint32_t max_width) {
  auto monitors = screen.monitors();
  if (!monitors) return fail("screen not found: " + monitors.error());
  if (monitors->empty()) return fail("no screen");
  const MonitorRect& m = monitor_for(*monitors, rect);

  const double left = std::max(rect.x, static_cast<double>(m.x));
  const double top = std::max(rect.y, static_cast<double>(m.y));
  const double right = std::min(rect.x + rect.w, static_cast<double>(m.x) + m.w);
  const double bottom = std::min(rect.y + rect.h, static_cast<double>(m.y) + m.h);
  const std::uint32_t rx = saturate_u32(std::max(0.0, left - m.x));
  const std::uint32_t ry = saturate_u32(std::max(0.0, top - m.y));
  const std::uint32_t rw = saturate_u32(std::max(1.0, right - left));
  const std::uint32_t rh = saturate_u32(std::max(1.0, bottom - top));

  // Kept with the thread: a screenful of fresh pages per shot costs more
  // than the scaling and the encoding together.
  thread_local ScreenImage captured;
  thread_local ScreenImage scaled;
  auto taken = screen.capture(m, rx, ry, rw, rh, captured);
  if (!taken) return fail("capture failed: " + taken.error());

  WindowShot shot;
  shot.x = left;
  shot.y = top;
  shot.scale = 1;
  const ScreenImage* picture = &captured;
  if (max_width > 0 && picture->width > max_width) {
    const double h = std::round(static_cast<double>(picture->height) * max_width / picture->width);
    const auto height = std::max<std::uint32_t>(1, saturate_u32(h));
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

Result<WindowShot> capture_without_own_windows(const Desktop& desktop, const Rect& rect,
                                               std::uint32_t max_width) {
  // The hiding returns once the screen shows what lay below ours.
  HiddenOwnWindows hidden(desktop.own.get(), rect);
  return capture_window(*desktop.capture, rect, max_width);
}

OneShot<Result<WindowShot>>::Receiver capture_in_background(Runtime& runtime,
                                                            const Desktop& desktop,
                                                            const Rect& rect,
                                                            std::uint32_t max_width) {
  return start_blocking(runtime.blocking, [desktop, rect, max_width] {
    return capture_without_own_windows(desktop, rect, max_width);
  });
}

}  // namespace mentovo
