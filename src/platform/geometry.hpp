#pragma once
// Screen geometry and other applications' windows, as every layer sees them.

#include <cstdint>
#include <string>

namespace mentovo {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// A top-level window of another application.
struct WindowInfo {
  std::uint64_t handle = 0;
  std::string title{};
  std::int64_t pid = 0;
  std::string app{};  // executable name
  Rect rect{};
  bool operator==(const WindowInfo&) const = default;
};

// The last foreground window of another application.
using ActiveWindow = WindowInfo;

}  // namespace mentovo
