#include "util/doorbell.hpp"

namespace mentovo {

std::uint64_t Doorbell::rings() const {
  std::lock_guard<std::mutex> g(mutex_);
  return rings_;
}

void Doorbell::ring() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    ++rings_;
  }
  rung_.notify_all();
}

bool Doorbell::wait_past(std::uint64_t seen, std::stop_token stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  return rung_.wait(lock, stop, [&] { return rings_ != seen; });
}

}  // namespace mentovo
