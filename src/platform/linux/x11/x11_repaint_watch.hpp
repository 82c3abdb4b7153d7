#pragma once
// Tells when windows of ours that are being unmapped have left the screen:
// the X server reports each unmap, then the repaint of the area it uncovered
// (by the compositor, or without one by the windows below). A screenshot
// taken then no longer shows them, without a fixed wait that every capture
// would pay in full.

#include <chrono>
#include <memory>
#include <vector>

#include "platform/geometry.hpp"

struct _XDisplay;

namespace mentovo::x11 {

class RepaintWatch {
 public:
  // Null when the display cannot be opened or lacks the Damage extension.
  static std::unique_ptr<RepaintWatch> open(const char* display_name = nullptr);
  ~RepaintWatch();
  RepaintWatch(const RepaintWatch&) = delete;
  RepaintWatch& operator=(const RepaintWatch&) = delete;

  // Starts watching these windows (X ids), whose screen areas are given;
  // call before they are unmapped.
  void begin(const std::vector<unsigned long>& windows, const std::vector<Rect>& areas);
  // Returns once every watched window was unmapped and the screen over its
  // area was repainted and stayed quiet a moment, or the limit passed (then
  // false). Ends the watch either way.
  bool wait(std::chrono::milliseconds limit);

 private:
  RepaintWatch(_XDisplay* display, int damage_event);
  void end();

  _XDisplay* display_;
  int damage_event_;
  unsigned long damage_ = 0;
  std::vector<unsigned long> windows_;
  std::vector<Rect> areas_;
};

}  // namespace mentovo::x11
