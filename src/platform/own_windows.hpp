#pragma once
// Taking the program's own windows out of the picture around a screenshot.
// X11 cannot exclude a window from capture, so they are hidden for the
// moment of the shot.

#include <mutex>
#include <string>
#include <vector>

namespace mentovo {

class OwnWindows {
 public:
  virtual ~OwnWindows() = default;
  // Hides every shown window of ours and returns once they are off the
  // screen; the result is how many are hidden. Captures may overlap (a
  // question, the guide, the locator): they share one hiding, each waits
  // until the windows are off, and the last one to end shows them again.
  int hide_for_capture();
  // Ends one capture's hold; the last hold shows again exactly the windows
  // the hiding took away.
  void show_hidden();

 protected:
  // Hides the shown windows and returns their labels once they are off the
  // screen.
  virtual std::vector<std::string> hide_shown() = 0;
  virtual void show_again(const std::vector<std::string>& labels) = 0;

 private:
  std::mutex mutex_;
  int holds_ = 0;
  std::vector<std::string> hidden_;
};

}  // namespace mentovo
