#include "platform/own_windows.hpp"

namespace mentovo {

int OwnWindows::hide_for_capture() {
  // Held through the hiding: a second capture must not shoot before the
  // first one's windows are off the screen.
  std::lock_guard<std::mutex> g(mutex_);
  if (holds_++ == 0) hidden_ = hide_shown();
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

}  // namespace mentovo
