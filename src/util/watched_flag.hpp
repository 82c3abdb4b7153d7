#pragma once
// A boolean that other threads read as often as they like and that a thread
// can also sleep on until it is cleared, instead of polling it.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace mentovo {

class WatchedFlag {
 public:
  WatchedFlag() = default;
  explicit WatchedFlag(bool value) : value_(value) {}
  WatchedFlag(const WatchedFlag&) = delete;
  WatchedFlag& operator=(const WatchedFlag&) = delete;

  WatchedFlag& operator=(bool value) {
    store(value);
    return *this;
  }
  operator bool() const { return load(); }
  bool load() const { return value_.load(); }
  void store(bool value);

  // Returns once the flag is clear or the stop is asked for; false then.
  bool wait_clear(std::stop_token stop);

 private:
  std::atomic<bool> value_{false};
  std::mutex mutex_;
  std::condition_variable_any cleared_;
};

}  // namespace mentovo
