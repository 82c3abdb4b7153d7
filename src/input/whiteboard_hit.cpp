#include "input/whiteboard_hit.hpp"

#include "platform/desktop_windows.hpp"
#include "platform/windows.hpp"
#include "util/saturate.hpp"

namespace mentovo {

std::optional<OwnWindowHit> own_window_at_point(DesktopWindows& desktop, PixelPoint at) {
  auto hit = desktop.window_at(ScreenPoint{static_cast<double>(at.x), static_cast<double>(at.y)});
  if (!hit || desktop.window_pid(hit->window) != desktop.own_pid()) return std::nullopt;
  return OwnWindowHit{desktop.window_title(hit->window),
                      PixelPoint{saturate_i32(hit->client.x), saturate_i32(hit->client.y)}};
}

std::optional<PixelPoint> whiteboard_point(DesktopWindows* desktop, PixelPoint at) {
  if (desktop == nullptr) return std::nullopt;
  auto hit = own_window_at_point(*desktop, at);
  if (!hit || hit->title != kWhiteboardTitle) return std::nullopt;
  return hit->client;
}

double studio_scale(const Windows& windows, const Monitor& monitor) {
  auto own = windows.scale_factor(kStudioWindow);
  return own && *own > 0 ? *own : monitor.scale;
}

}  // namespace mentovo
