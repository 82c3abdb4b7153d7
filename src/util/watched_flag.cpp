#include "util/watched_flag.hpp"

namespace mentovo {

void WatchedFlag::store(bool value) {
  {
    // Set under the lock, so a waiter between its test and its sleep
    // cannot miss the wake-up.
    std::lock_guard<std::mutex> g(mutex_);
    value_ = value;
  }
  if (!value) cleared_.notify_all();
}

bool WatchedFlag::wait_clear(std::stop_token stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cleared_.wait(lock, stop, [this] { return !value_.load(); });
}

}  // namespace mentovo
