#include "screen/look/locate_target.hpp"

#include <algorithm>
#include <cmath>

#include "screen/look/locator_snap.hpp"

namespace mentovo {
namespace {

constexpr double kCropWidth = 520;
constexpr double kCropHeight = 360;
constexpr double kMinBox = 2;

PointTarget target_of(const UiElement& e, const char* how) {
  return PointTarget{{e.x, e.y, e.w, e.h}, how, e.id, std::nullopt};
}

std::optional<PointTarget> by_id(const LocateQuery& q) {
  if (q.id.empty()) return std::nullopt;
  for (const UiElement& e : q.elements) {
    if (e.id == q.id) return target_of(e, "element");
  }
  return std::nullopt;
}

double clamp_origin(double want, double lo, double hi) {
  return std::round(std::max(lo, std::min(want, hi)));
}

}  // namespace

Rect zoom_crop(const Rect& window, double cx, double cy) {
  const double cw = std::min(window.w, kCropWidth);
  const double ch = std::min(window.h, kCropHeight);
  const double x = clamp_origin(cx - cw / 2, window.x, window.x + window.w - cw);
  const double y = clamp_origin(cy - ch / 2, window.y, window.y + window.h - ch);
  return Rect{x, y, cw, ch};
}

std::optional<PointTarget> locate_target(const LocateQuery& q, const ZoomLook& zoom) {
  if (auto found = by_id(q)) return found;
  if (!q.box || !(q.box->w >= kMinBox) || !(q.box->h >= kMinBox)) return std::nullopt;

  const double s = q.shot.scale;
  const Rect screen{q.shot.x + q.box->x / s, q.shot.y + q.box->y / s, q.box->w / s, q.box->h / s};
  const double cx = screen.x + screen.w / 2;
  const double cy = screen.y + screen.h / 2;

  if (auto snapped = find_ui_element(q.elements, cx, cy, q.window)) {
    return target_of(*snapped, "snapped");
  }
  if (zoom) {
    if (auto seen = zoom(zoom_crop(q.window, cx, cy), q.step, q.label)) {
      return PointTarget{*seen, "zoomed", std::nullopt, std::nullopt};
    }
  }
  return PointTarget{screen, "screen", std::nullopt, std::nullopt};
}

}  // namespace mentovo
