#pragma once
// Taking the program's own windows out of the picture around a screenshot.
// X11 cannot exclude a window from capture, so they are hidden for the
// moment of the shot.

namespace mentovo {

class OwnWindows {
 public:
  virtual ~OwnWindows() = default;
  // Hides every shown window of ours and returns once they are off the
  // screen; the result is how many were hidden.
  virtual int hide_for_capture() = 0;
  // Shows again exactly the windows the last hide took away.
  virtual void show_hidden() = 0;
};

}  // namespace mentovo
