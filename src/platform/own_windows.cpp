#include "platform/own_windows.hpp"

namespace mentovo {

int OwnWindows::hide_for_capture(const Rect& area) {
  // Held through the hiding: a second capture must not shoot before the
  // windows over its area are off the screen.
  std::lock_guard<std::mutex> g(mutex_);
  ++holds_;
  for (std::string& label : hide_shown(area)) hidden_.push_back(std::move(label));
  return static_cast<int>(hidden_.size());
}

void OwnWindows::show_hidden() {
  // Shown under the lock, so that a capture starting now hides them again
  // only after they are back.
  std::lock_guard<std::mutex> g(mutex_);
  if (holds_ == 0 || --holds_ > 0) return;
  std::vector<std::string> labels;
  labels.swap(hidden_);
  if (!labels.empty()) show_again(labels);
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace mentovo
