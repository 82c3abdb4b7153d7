#include "screen/act/overlay_windows.hpp"

#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "core/core.hpp"
#include "util/saturate.hpp"

namespace mentovo {
namespace {

constexpr std::chrono::milliseconds kWarmUpPause{400};

std::string shortest_decimal(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "1";
  return std::string(buffer, end);
}

}  // namespace

std::string overlay_label(std::size_t index) { return "ov" + std::to_string(index); }

std::string overlay_page_url(const Monitor& monitor) {
  return "overlay.html?x=" + std::to_string(saturate_i32(monitor.x)) +
         "&y=" + std::to_string(saturate_i32(monitor.y)) + "&s=" + shortest_decimal(monitor.scale);
}

WindowSpec overlay_window_spec(std::size_t index, const Monitor& monitor, bool recordable) {
  WindowSpec spec;
  spec.label = overlay_label(index);
  spec.page = overlay_page_url(monitor);
  if (monitor.scale > 0) {
    spec.width = monitor.width / monitor.scale;
    spec.height = monitor.height / monitor.scale;
  }
  spec.resizable = false;
  make_floating(spec, recordable);
  return spec;
}

void open_overlay_windows(Core& core) {
  core.app.clock->sleep_for(kWarmUpPause);
  Windows& windows = *core.app.windows;
  std::vector<Monitor> monitors = windows.monitors();
  bool recordable = core.prefs.with([](const Config& c) { return c.recordable; });
  for (std::size_t n = 0; n < monitors.size(); ++n) {
    const Monitor& monitor = monitors[n];
    std::string label = overlay_label(n);
    if (windows.exists(label)) continue;
    if (!windows.build(overlay_window_spec(n, monitor, recordable))) continue;
    windows.set_physical_position(label, monitor.x, monitor.y);
    windows.set_physical_size(label, monitor.width, monitor.height);
    windows.set_click_through(label, true);
  }
}

}  // namespace mentovo
