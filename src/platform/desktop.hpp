#pragma once
// The desktop services the screen code reads: windows, pixels and the
// program's own windows.

#include <memory>

#include "platform/desktop_windows.hpp"
#include "platform/own_windows.hpp"
#include "platform/screen_capture.hpp"

namespace mentovo {

struct Desktop {
  std::shared_ptr<DesktopWindows> windows;
  std::shared_ptr<ScreenCapture> capture;
  std::shared_ptr<OwnWindows> own;
};

}  // namespace mentovo
