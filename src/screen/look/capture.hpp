#pragma once
// Screenshots of one window's rectangle, scaled to a caller's width.

#include <cstdint>

#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/geometry.hpp"
#include "screen/look/window_shot.hpp"
#include "util/oneshot.hpp"
#include "util/result.hpp"

namespace mentovo {

// The part of rect on the monitor that holds its centre (else the first
// monitor), scaled down to at most max_width and encoded as JPEG.
Result<WindowShot> capture_window(ScreenCapture& screen, const Rect& rect, std::uint32_t max_width);

// The same without the program's own windows. A shot of one window (its
// handle given) is taken from the window's own picture where the system keeps
// one and only windows of ours lie over it. Otherwise ours over the rectangle
// are hidden for the moment of the shot and shown again afterwards, also when
// the capture fails.
Result<WindowShot> capture_without_own_windows(const Desktop& desktop, const Rect& rect,
                                               std::uint32_t max_width,
                                               std::optional<std::uint64_t> window = {});

// The monitors as rectangles; none when they cannot be read.
std::vector<Rect> monitor_areas(ScreenCapture& screen);

struct Runtime;

// The same shot taken on the blocking pool; the caller waits on the
// receiver when it needs the picture.
OneShot<Result<WindowShot>>::Receiver capture_in_background(
    Runtime& runtime, const Desktop& desktop, const Rect& rect, std::uint32_t max_width,
    std::optional<std::uint64_t> window = {});

}  // namespace mentovo
