#include "util/wake_flag.hpp"

namespace mentovo {

void WakeFlag::raise() {
  raised_ = true;
  std::lock_guard<std::mutex> g(mutex_);
  sleeper_.request_stop();
}

std::stop_source WakeFlag::sleeper() {
  std::lock_guard<std::mutex> g(mutex_);
  sleeper_ = std::stop_source();
  // Read after the new source is in place: a raise from now on stops it.
  if (raised_) sleeper_.request_stop();
  return sleeper_;
}

}  // namespace mentovo
