#pragma once
// A request that one thread raises and another takes, which also cuts short
// the taker's sleep in any wait that honours a stop token: the taker sleeps
// on a token from sleeper(), which stops once the flag is raised.

#include <atomic>
#include <mutex>
#include <stop_token>

namespace mentovo {

class WakeFlag {
 public:
  WakeFlag() = default;
  WakeFlag(const WakeFlag&) = delete;
  WakeFlag& operator=(const WakeFlag&) = delete;

  // Raises the flag and ends the sleep on the newest sleeper, if any.
  void raise();
  // Whether it was raised since the last take; lowers it.
  bool take() { return raised_.exchange(false); }
  bool raised() const { return raised_.load(); }
  // A source for one sleep, already stopped when the flag is up. The sleeper
  // may stop it itself, for another reason to wake.
  std::stop_source sleeper();

 private:
  std::atomic<bool> raised_{false};
  std::mutex mutex_;
  std::stop_source sleeper_;  // under mutex_
};

}  // namespace mentovo
