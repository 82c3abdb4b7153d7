#pragma once
// Monitors through RandR and pixels from the root window, or from a window's
// own picture (Composite), through shared memory (MIT-SHM), or XGetImage
// where that is unavailable.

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
  Result<Unit> capture_window_content(std::uint64_t window,
                                      const std::vector<std::uint64_t>& left_out, std::int64_t x,
                                      std::int64_t y, std::uint32_t w, std::uint32_t h,
                                      ScreenImage& into) override;

 private:
  // What to read pixels from: the root window, or a window's picture, whose
  // depth and visual may differ from the screen's.
  struct Source {
    unsigned long drawable;
    int depth;
    void* visual;  // Visual*
  };

  explicit X11ScreenCapture(_XDisplay* display);
  Source root_source() const;
  Result<Unit> read_pixels(const Source& from, int x, int y, unsigned w, unsigned h,
                           ScreenImage& into);
  Result<Unit> capture_shm(const Source& from, PixelOrder order, int x, int y, unsigned w,
                           unsigned h, ScreenImage& into);
  Result<Unit> capture_plain(const Source& from, PixelOrder order, int x, int y, unsigned w,
                             unsigned h, ScreenImage& into);
  bool composite_ = false;  // the server can name a window's picture

  std::mutex mutex_;
  _XDisplay* display_;
  unsigned long root_;  // the root window
  bool use_shm_ = false;
  struct Shm;
  std::unique_ptr<Shm> shm_;  // reused while big enough and of the same depth
};

}  // namespace mentovo::x11
