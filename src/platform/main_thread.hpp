#pragma once
// Window work runs on the main thread; other threads post to it and never
// wait for it while holding a lock.

#include <functional>

namespace mentovo {

class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual void post(std::function<void()> job) = 0;
};

}  // namespace mentovo
