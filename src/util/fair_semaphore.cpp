#include "util/fair_semaphore.hpp"

namespace mentovo {

void FairSemaphore::acquire() {
  std::unique_lock<std::mutex> g(m_);
  const std::uint64_t ticket = next_ticket_++;
  cv_.wait(g, [&] { return ticket == serving_ && free_ > 0; });
  --free_;
  ++serving_;
  g.unlock();
  // The next ticket may already be able to go.
  cv_.notify_all();
}

void FairSemaphore::release() {
  {
    std::lock_guard<std::mutex> g(m_);
    ++free_;
  }
  cv_.notify_all();
}

}  // namespace mentovo
