#pragma once
// Wakes a thread that sleeps until some state it does not own may have
// changed. The ringer changes the state first, then rings; the sleeper reads
// the count of rings, then the state, and sleeps only past that count, so a
// change made between its look and its sleep is never missed.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace mentovo {

class Doorbell {
 public:
  std::uint64_t rings() const;
  void ring();
  // Until a ring after `seen`, or the stop; false on the stop.
  bool wait_past(std::uint64_t seen, std::stop_token stop);

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any rung_;
  std::uint64_t rings_ = 0;
};

}  // namespace mentovo
