/*
 * Reads 32-bit pixels of a screen region or of one window into a caller's buffer, and lists the
 * monitors. A public call takes the mutex, checks its region and names a source (the root or a
 * window's picture). The source goes to read_pixels, which works out the byte order from the
 * visual and tries the shared segment, then the plain request; both ways end in to_picture. The
 * lock is held throughout, because all calls share one connection and one segment that the next
 * read overwrites.
 */
#include "platform/linux/x11/x11_screen_capture.hpp"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/linux/x11/x_error_trap.hpp"
#include "platform/linux/x11/x_ptr.hpp"
#include "platform/linux/x11/x_window_tree.hpp"

namespace mentovo::x11 {

struct X11ScreenCapture::Shm {
  XShmSegmentInfo info{};
  ImagePtr image;
  bool attached = false;
  unsigned width = 0, height = 0;
  int depth = 0;
  Display* display = nullptr;

  // The server lets go first, and the sync makes sure it has, before our mapping ends. The image
  // goes before shmdt because its data pointer leads into the segment. The display must still be
  // open here.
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

// The byte order of a 32-bit pixel of this visual; an image read from a
// picture (a pixmap) carries no colour masks of its own.
std::optional<PixelOrder> order_of(const Visual* visual) {
  // The masks describe the pixel as a number, the order describes its bytes in memory. With red in
  // 0xff0000, the pixel 0x112233 lies low byte first as 33 22 11, so blue leads: bgrx. This holds
  // for LSBFirst images, which to_picture insists on.
  if (visual == nullptr) return std::nullopt;
  if (visual->red_mask == 0xff0000 && visual->blue_mask == 0xff) return PixelOrder::bgrx;
  if (visual->red_mask == 0xff && visual->blue_mask == 0xff0000) return PixelOrder::rgbx;
  return std::nullopt;
}

// Copies a 32-bit image into packed rows, knowing its byte order.
Result<Unit> to_picture(XImage* image, PixelOrder order, unsigned w, unsigned h, ScreenImage& out) {
  if (image->bits_per_pixel != 32) return fail("unsupported pixel depth");
  if (image->byte_order != LSBFirst) return fail("unsupported pixel format");
  out.width = w;
  out.height = h;
  out.order = order;
  // Grown only: a reused buffer is written, not cleared first.
  if (out.pixels.size() < std::size_t{w} * h * 4) out.pixels.resize(std::size_t{w} * h * 4);
  // The buffer may be longer than the picture: after 1920x1080 (8294400 bytes) an 800x600 shot
  // fills just the first 1920000. Readers must go by width and height, not by pixels.size().
  const std::size_t row_bytes = std::size_t{w} * 4;
  for (unsigned row = 0; row < h; ++row) {
    std::memcpy(&out.pixels[row * row_bytes],
                image->data + std::size_t{row} * image->bytes_per_line, row_bytes);
  }
  return Unit{};
}

// Whether a shown window other than those left out lies above `top` over
// the region.
bool covered(Display* d, Window top, const std::vector<Window>& left_out, long x, long y,
             unsigned w, unsigned h) {
  Window r = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  // When the stacking order cannot be read, or `top` is not in it, the answer is "covered", so the
  // caller refuses rather than returns a picture that may differ from the screen.
  if (XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &count) == 0) return true;
  // Bottom to top: only the ones after the window can lie over it.
  Window* const end = children + count;
  Window* const at = std::find(children, end, top);
  bool over = at == end;
  for (const Window* c = at == end ? end : at + 1; c < end && !over; ++c) {
    if (std::find(left_out.begin(), left_out.end(), *c) != left_out.end()) continue;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, *c, &a) == 0) continue;
    if (a.map_state != IsViewable || a.c_class == InputOnly) continue;
    // A window's x and y are the outer corner of its border, so the border counts twice: x 0,
    // width 100, border 2 gives right 104. The edges are exclusive; a region starting at 104 does
    // not overlap.
    const long right = a.x + a.width + 2L * a.border_width;
    const long bottom = a.y + a.height + 2L * a.border_width;
    over =
        a.x < x + static_cast<long>(w) && x < right && a.y < y + static_cast<long>(h) && y < bottom;
  }
  if (children != nullptr) XFree(children);
  return over;
}

// Releases a named window picture on every road out.
struct NamedPixmap {
  Display* display;
  Pixmap pixmap;
  ~NamedPixmap() {
    if (pixmap != 0) XFreePixmap(display, pixmap);
  }
};

}  // namespace

std::unique_ptr<X11ScreenCapture> X11ScreenCapture::open(const char* display_name) {
  install_error_handler();
  Display* d = XOpenDisplay(display_name);
  if (d == nullptr) return nullptr;
  return std::unique_ptr<X11ScreenCapture>(new X11ScreenCapture(d));
}

X11ScreenCapture::X11ScreenCapture(Display* display)
    : display_(display), root_(DefaultRootWindow(display)) {
  // This tells that the extension exists, not that the server can reach our memory; that shows at
  // the first attach.
  use_shm_ = XShmQueryExtension(display_) == True;
  // Goes in as the version we speak (0.2) and comes back as the server's: 0.4 and 1.0 pass, 0.1
  // does not.
  int event = 0, error = 0, major = 0, minor = 2;
  // Naming a window's picture came with version 0.2.
  composite_ = XCompositeQueryExtension(display_, &event, &error) == True &&
               XCompositeQueryVersion(display_, &major, &minor) != 0 && (major > 0 || minor >= 2);
}

X11ScreenCapture::Source X11ScreenCapture::root_source() const {
  const int screen = DefaultScreen(display_);
  return {root_, DefaultDepth(display_, screen), DefaultVisual(display_, screen)};
}

X11ScreenCapture::~X11ScreenCapture() {
  // By hand, since members are destroyed after this body, when the display that Shm detaches from
  // would already be closed.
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
  // Checked before the fallback, so that a server error is reported and not passed off as a single
  // monitor.
  if (int error = trap.sync(); error != 0) return fail(error_name(error));
  if (out.empty()) {
    // Without RandR monitors the screen itself is the one monitor.
    const int screen = DefaultScreen(display_);
    out.push_back({0, 0, static_cast<std::uint32_t>(DisplayWidth(display_, screen)),
                   static_cast<std::uint32_t>(DisplayHeight(display_, screen))});
  }
  return out;
}

Result<Unit> X11ScreenCapture::capture(const MonitorRect& monitor, std::uint32_t x, std::uint32_t y,
                                       std::uint32_t w, std::uint32_t h, ScreenImage& into) {
  std::lock_guard<std::mutex> g(mutex_);
  // From monitor to root coordinates: x 100 on a monitor at 1920 is 2020, and a width of 200 then
  // needs a screen at least 2220 wide.
  const long sx = static_cast<long>(monitor.x) + x;
  const long sy = static_cast<long>(monitor.y) + y;
  const int screen = DefaultScreen(display_);
  // The root window refuses any part outside the screen.
  if (w == 0 || h == 0 || sx < 0 || sy < 0 ||
      sx + static_cast<long>(w) > DisplayWidth(display_, screen) ||
      sy + static_cast<long>(h) > DisplayHeight(display_, screen)) {
    return fail("BadMatch (region outside the screen)");
  }
  return read_pixels(root_source(), static_cast<int>(sx), static_cast<int>(sy), w, h, into);
}

Result<Unit> X11ScreenCapture::capture_window_content(std::uint64_t window,
                                                      const std::vector<std::uint64_t>& left_out,
                                                      std::int64_t x, std::int64_t y,
                                                      std::uint32_t w, std::uint32_t h,
                                                      ScreenImage& into) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!composite_) return fail("no Composite extension");
  if (w == 0 || h == 0) return fail("empty region");
  // Windows of other programs can vanish between two requests; untrapped, the error would go on to
  // the handler installed before ours.
  ErrorTrap trap(display_);
  std::optional<Window> top = top_level_of(display_, static_cast<Window>(window));
  if (!top) return fail("window gone");
  std::vector<Window> ours;
  // Turned into top-level windows, because `covered` compares them with the root's children. One
  // that cannot be resolved is skipped.
  for (std::uint64_t id : left_out) {
    if (auto t = top_level_of(display_, static_cast<Window>(id))) ours.push_back(*t);
  }
  if (covered(display_, *top, ours, x, y, w, h)) return fail("covered");
  XWindowAttributes a;
  if (XGetWindowAttributes(display_, *top, &a) == 0) return fail("window gone");
  // The picture spans the window with its border; the region must lie in it.
  const long px = x - a.x, py = y - a.y;
  if (a.map_state != IsViewable || px < 0 || py < 0 ||
      px + static_cast<long>(w) > a.width + 2L * a.border_width ||
      py + static_cast<long>(h) > a.height + 2L * a.border_width) {
    return fail("region outside the window");
  }
  // Only a window redirected by a compositing manager has a picture of its
  // own; naming one of another window fails (BadMatch).
  NamedPixmap picture{display_, XCompositeNameWindowPixmap(display_, *top)};
  // Xlib picks the pixmap id itself, so a nonzero id proves nothing until the server has answered.
  // Clearing it keeps the destructor from freeing it.
  if (trap.sync() != 0) {
    picture.pixmap = 0;
    return fail("no window picture");
  }
  return read_pixels({picture.pixmap, a.depth, a.visual}, static_cast<int>(px),
                     static_cast<int>(py), w, h, into);
}

Result<Unit> X11ScreenCapture::read_pixels(const Source& from, int x, int y, unsigned w, unsigned h,
                                           ScreenImage& into) {
  const std::optional<PixelOrder> order = order_of(static_cast<Visual*>(from.visual));
  if (!order) return fail("unsupported pixel format");
  if (use_shm_) {
    // A failure here is not returned: the same region is read again by the plain way within this
    // call.
    auto shot = capture_shm(from, *order, x, y, w, h, into);
    if (shot) return shot;
    use_shm_ = false;  // e.g. a remote display: fall back for good
    shm_.reset();
  }
  return capture_plain(from, *order, x, y, w, h, into);
}

Result<Unit> X11ScreenCapture::capture_shm(const Source& from, PixelOrder order, int x, int y,
                                           unsigned w, unsigned h, ScreenImage& into) {
  // Both sides must fit: an 800x600 segment serves 640x480, but 1000x400 replaces it with one of
  // exactly 1000x400.
  if (!shm_ || shm_->width < w || shm_->height < h || shm_->depth != from.depth) {
    shm_.reset();
    auto shm = std::make_unique<Shm>();
    shm->display = display_;
    ErrorTrap trap(display_);
    shm->image.reset(XShmCreateImage(display_, static_cast<Visual*>(from.visual),
                                     static_cast<unsigned>(from.depth), ZPixmap, nullptr,
                                     &shm->info, w, h));
    if (!shm->image) return fail("XShmCreateImage");
    shm->info.shmid =
        shmget(IPC_PRIVATE, std::size_t(shm->image->bytes_per_line) * h, IPC_CREAT | 0600);
    if (shm->info.shmid < 0) return fail("shmget");
    shm->info.shmaddr = shm->image->data = static_cast<char*>(shmat(shm->info.shmid, nullptr, 0));
    shm->info.readOnly = False;
    // XShmAttach only queues the request; a refusal arrives with the sync. The sync also has to
    // come before the removal below, so that the server has its own mapping by then.
    shm->attached = XShmAttach(display_, &shm->info) != 0 && trap.sync() == 0;
    // Marked for removal now, so it cannot outlive us.
    shmctl(shm->info.shmid, IPC_RMID, nullptr);
    if (!shm->attached) return fail("XShmAttach");
    shm->width = w;
    shm->height = h;
    shm->depth = from.depth;
    shm_ = std::move(shm);
  }
  // Read into the corner of the (possibly larger) segment.
  XImage* image = shm_->image.get();
  // The server writes rows packed for the requested width, so the header must describe that: 640
  // pixels of 32 bits make a pitch of 2560, though the segment was made for 800 with 3200.
  // to_picture steps by this pitch and has to run before the old values return.
  const int saved_w = image->width, saved_h = image->height, saved_pitch = image->bytes_per_line;
  image->width = static_cast<int>(w);
  image->height = static_cast<int>(h);
  image->bytes_per_line = static_cast<int>(w) * (image->bits_per_pixel / 8);
  ErrorTrap trap(display_);
  const bool ok =
      XShmGetImage(display_, from.drawable, image, x, y, AllPlanes) != 0 && trap.sync() == 0;
  Result<Unit> out =
      ok ? to_picture(image, order, w, h, into) : Result<Unit>(fail(error_name(trap.seen())));
  image->width = saved_w;
  image->height = saved_h;
  image->bytes_per_line = saved_pitch;
  return out;
}

Result<Unit> X11ScreenCapture::capture_plain(const Source& from, PixelOrder order, int x, int y,
                                             unsigned w, unsigned h, ScreenImage& into) {
  ErrorTrap trap(display_);
  ImagePtr image(XGetImage(display_, from.drawable, x, y, w, h, AllPlanes, ZPixmap));
  // If no X error was recorded, seen() is 0 and the message is the general "X error".
  if (!image || trap.sync() != 0) return fail(error_name(trap.seen()));
  return to_picture(image.get(), order, w, h, into);
}

}  // namespace mentovo::x11
