#pragma once
// Taking the program's own windows out of the picture around a screenshot.
// X11 cannot exclude a window from capture, so the ones over the captured
// area are hidden for the moment of the shot.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace mentovo {

class OwnWindows {
 public:
  virtual ~OwnWindows() = default;
  // Hides every shown window of ours that overlaps the area (screen pixels)
  // and returns once they are off the screen; the result is how many of ours
  // are hidden now. Captures may overlap (a question, the guide, the
  // locator): each hides what lies over its own area, and the last one to
  // end shows them all again.
  int hide_for_capture(const Rect& area);
  // Ends one capture's hold; the last hold shows again exactly the windows
  // the hidings took away.
  void show_hidden();
  // Every window of ours, shown or not, by its system handle (an X id).
  virtual std::vector<std::uint64_t> window_ids() { return {}; }

 protected:
  // Hides the shown windows that overlap the area and returns their labels
  // once the screen no longer shows them.
  virtual std::vector<std::string> hide_shown(const Rect& area) = 0;
  virtual void show_again(const std::vector<std::string>& labels) = 0;

 private:
  std::mutex mutex_;
  int holds_ = 0;
  std::vector<std::string> hidden_;
};

// Whether two rectangles share any area.
bool overlaps(const Rect& a, const Rect& b);

}  // namespace mentovo
