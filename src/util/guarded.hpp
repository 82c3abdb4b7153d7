#pragma once
// A value behind its own mutex. The only way in is a lock, so a field cannot
// be read unguarded by mistake.

#include <mutex>
#include <utility>

namespace mentovo {

template <typename T>
class Guarded {
 public:
  class Lock {
   public:
    Lock(std::mutex& m, T& v) : lock_(m), value_(&v) {}
    T& operator*() { return *value_; }
    T* operator->() { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Lock lock() { return Lock(mutex_, value_); }

  T copy() {
    std::lock_guard<std::mutex> g(mutex_);
    return value_;
  }

  template <typename F>
  decltype(auto) with(F&& f) {
    std::lock_guard<std::mutex> g(mutex_);
    return std::forward<F>(f)(value_);
  }

  // Swaps in a new value and hands back the old one.
  T replace(T value) {
    std::lock_guard<std::mutex> g(mutex_);
    std::swap(value_, value);
    return value;
  }

 private:
  std::mutex mutex_;
  T value_{};
};

}  // namespace mentovo
