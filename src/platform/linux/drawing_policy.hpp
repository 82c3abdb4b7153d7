#pragma once
// Whether a web view draws through GL. On a machine without a GPU, GL is
// software rendering: compositing a transparent, full-screen overlay that
// way repaints the whole monitor for a small change and costs about a
// second of set-up before the first paint. Pages that draw no 3D then paint
// directly, only what changed.

#include <filesystem>
#include <string_view>

namespace mentovo {

// A render node under `dri` (normally /dev/dri) means a GPU driver is there;
// LIBGL_ALWAYS_SOFTWARE set to anything but "0" asks for software GL.
bool gpu_drawing_available(const std::filesystem::path& dri, const char* always_software);

// The machine's answer, read once.
bool gpu_drawing_available();

// Pages that draw 3D scenes or run hand tracking need GL whatever it costs.
bool page_needs_gl(std::string_view page);

// WebKit's DMA-BUF renderer sets up EGL in this process before the first web
// view can start loading: with software GL about 150 ms on the way to the
// panel's first paint. Without a GPU there are no DMA-BUF buffers to share,
// so the shared-memory renderer draws the same without that wait. What the
// user set in WEBKIT_DISABLE_DMABUF_RENDERER (`user_choice`) stands.
bool skip_dmabuf_renderer(bool gpu, const char* user_choice);

// Applies that choice to this process; before the first web context.
void choose_web_renderer();

}  // namespace mentovo
