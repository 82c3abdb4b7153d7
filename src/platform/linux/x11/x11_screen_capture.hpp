#pragma once
// Monitors through RandR and pixels from the root window through shared
// memory (MIT-SHM), or XGetImage where that is unavailable.

#include <memory>
#include <mutex>

#include "platform/screen_capture.hpp"

struct _XDisplay;

namespace mentovo::x11 {

class X11ScreenCapture final : public ScreenCapture {
 public:
  // Null when the display cannot be opened.
  static std::unique_ptr<X11ScreenCapture> open(const char* display_name = nullptr);
  ~X11ScreenCapture() override;

  Result<std::vector<MonitorRect>> monitors() override;
  Result<Unit> capture(const MonitorRect& monitor, std::uint32_t x, std::uint32_t y,
                       std::uint32_t w, std::uint32_t h, ScreenImage& into) override;

 private:
  explicit X11ScreenCapture(_XDisplay* display);
  Result<Unit> capture_shm(int x, int y, unsigned w, unsigned h, ScreenImage& into);
  Result<Unit> capture_plain(int x, int y, unsigned w, unsigned h, ScreenImage& into);

  std::mutex mutex_;
  _XDisplay* display_;
  unsigned long root_;  // the root window
  bool use_shm_ = false;
  struct Shm;
  std::unique_ptr<Shm> shm_;  // reused while big enough
};

}  // namespace mentovo::x11
