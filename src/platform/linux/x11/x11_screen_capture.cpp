#include "platform/linux/x11/x11_screen_capture.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/linux/x_ptr.hpp"

namespace mentovo::x11 {

struct X11ScreenCapture::Shm {
  XShmSegmentInfo info{};
  ImagePtr image;
  bool attached = false;
  unsigned width = 0, height = 0;
  Display* display = nullptr;

  ~Shm() {
    if (attached) {
      ErrorTrap trap(display);
      XShmDetach(display, &info);
      trap.sync();
    }
    image.reset();
    if (info.shmaddr != nullptr) shmdt(info.shmaddr);
  }
};

namespace {

// Copies a 32-bit image into packed rows, knowing its byte order.
Result<Unit> to_picture(XImage* image, unsigned w, unsigned h, ScreenImage& out) {
  if (image->bits_per_pixel != 32) return fail("unsupported pixel depth");
  PixelOrder order;
  const bool lsb = image->byte_order == LSBFirst;
  if (image->red_mask == 0xff0000 && image->blue_mask == 0xff && lsb) {
    order = PixelOrder::bgrx;
  } else if (image->red_mask == 0xff && image->blue_mask == 0xff0000 && lsb) {
    order = PixelOrder::rgbx;
  } else {
    return fail("unsupported pixel format");
  }
  out.width = w;
  out.height = h;
  out.order = order;
  // Grown only: a reused buffer is written, not cleared first.
  if (out.pixels.size() < std::size_t{w} * h * 4) out.pixels.resize(std::size_t{w} * h * 4);
  const std::size_t row_bytes = std::size_t{w} * 4;
  for (unsigned row = 0; row < h; ++row) {
    std::memcpy(&out.pixels[row * row_bytes],
                image->data + std::size_t{row} * image->bytes_per_line, row_bytes);
  }
  return Unit{};
}

}  // namespace

std::unique_ptr<X11ScreenCapture> X11ScreenCapture::open(const char* display_name) {
  install_error_handler();
  Display* d = XOpenDisplay(display_name);
  if (d == nullptr) return nullptr;
  return std::unique_ptr<X11ScreenCapture>(new X11ScreenCapture(d));
}

X11ScreenCapture::X11ScreenCapture(Display* display)
    : display_(display), root_(DefaultRootWindow(display)) {
  use_shm_ = XShmQueryExtension(display_) == True;
}

X11ScreenCapture::~X11ScreenCapture() {
  shm_.reset();
  XCloseDisplay(display_);
}

Result<std::vector<MonitorRect>> X11ScreenCapture::monitors() {
  std::lock_guard<std::mutex> g(mutex_);
  ErrorTrap trap(display_);
  int count = 0;
  MonitorsPtr monitors(XRRGetMonitors(display_, root_, True, &count));
  std::vector<MonitorRect> out;
  if (const XRRMonitorInfo* list = monitors.get()) {
    for (int i = 0; i < count; ++i) {
      out.push_back({list[i].x, list[i].y, static_cast<std::uint32_t>(list[i].width),
                     static_cast<std::uint32_t>(list[i].height)});
    }
  }
  if (int error = trap.sync(); error != 0) return fail(error_name(error));
  if (out.empty()) {
    // Without RandR monitors the screen itself is the one monitor.
    const int screen = DefaultScreen(display_);
    out.push_back({0, 0, static_cast<std::uint32_t>(DisplayWidth(display_, screen)),
                   static_cast<std::uint32_t>(DisplayHeight(display_, screen))});
  }
  return out;
}

Result<Unit> X11ScreenCapture::capture(const MonitorRect& monitor, std::uint32_t x,
                                       std::uint32_t y, std::uint32_t w, std::uint32_t h,
                                       ScreenImage& into) {
  std::lock_guard<std::mutex> g(mutex_);
  const long sx = static_cast<long>(monitor.x) + x;
  const long sy = static_cast<long>(monitor.y) + y;
  const int screen = DefaultScreen(display_);
  // The root window refuses any part outside the screen.
  if (w == 0 || h == 0 || sx < 0 || sy < 0 ||
      sx + static_cast<long>(w) > DisplayWidth(display_, screen) ||
      sy + static_cast<long>(h) > DisplayHeight(display_, screen)) {
    return fail("BadMatch (region outside the screen)");
  }
  if (use_shm_) {
    auto shot = capture_shm(static_cast<int>(sx), static_cast<int>(sy), w, h, into);
    if (shot) return shot;
    use_shm_ = false;  // e.g. a remote display: fall back for good
    shm_.reset();
  }
  return capture_plain(static_cast<int>(sx), static_cast<int>(sy), w, h, into);
}

Result<Unit> X11ScreenCapture::capture_shm(int x, int y, unsigned w, unsigned h,
                                           ScreenImage& into) {
  if (!shm_ || shm_->width < w || shm_->height < h) {
    shm_.reset();
    auto shm = std::make_unique<Shm>();
    shm->display = display_;
    const int screen = DefaultScreen(display_);
    ErrorTrap trap(display_);
    shm->image.reset(XShmCreateImage(display_, DefaultVisual(display_, screen),
                                     DefaultDepth(display_, screen), ZPixmap, nullptr, &shm->info,
                                     w, h));
    if (!shm->image) return fail("XShmCreateImage");
    shm->info.shmid = shmget(IPC_PRIVATE, std::size_t(shm->image->bytes_per_line) * h, IPC_CREAT | 0600);
    if (shm->info.shmid < 0) return fail("shmget");
    shm->info.shmaddr = shm->image->data = static_cast<char*>(shmat(shm->info.shmid, nullptr, 0));
    shm->info.readOnly = False;
    shm->attached = XShmAttach(display_, &shm->info) != 0 && trap.sync() == 0;
    // Marked for removal now, so it cannot outlive us.
    shmctl(shm->info.shmid, IPC_RMID, nullptr);
    if (!shm->attached) return fail("XShmAttach");
    shm->width = w;
    shm->height = h;
    shm_ = std::move(shm);
  }
  // Read into the corner of the (possibly larger) segment.
  XImage* image = shm_->image.get();
  const int saved_w = image->width, saved_h = image->height, saved_pitch = image->bytes_per_line;
  image->width = static_cast<int>(w);
  image->height = static_cast<int>(h);
  image->bytes_per_line = static_cast<int>(w) * (image->bits_per_pixel / 8);
  ErrorTrap trap(display_);
  const bool ok = XShmGetImage(display_, root_, image, x, y, AllPlanes) != 0 && trap.sync() == 0;
  Result<Unit> out = ok ? to_picture(image, w, h, into) : Result<Unit>(fail(error_name(trap.seen())));
  image->width = saved_w;
  image->height = saved_h;
  image->bytes_per_line = saved_pitch;
  return out;
}

Result<Unit> X11ScreenCapture::capture_plain(int x, int y, unsigned w, unsigned h,
                                             ScreenImage& into) {
  ErrorTrap trap(display_);
  ImagePtr image(XGetImage(display_, root_, x, y, w, h, AllPlanes, ZPixmap));
  if (!image || trap.sync() != 0) return fail(error_name(trap.seen()));
  return to_picture(image.get(), w, h, into);
}

}  // namespace mentovo::x11
