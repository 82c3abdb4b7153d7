#pragma once
// Time goes through this interface so that long waits run instantly in tests.

#include <chrono>
#include <memory>

namespace mentovo {

class Clock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  virtual WallTime wall_now() const = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

std::shared_ptr<Clock> make_system_clock();

}  // namespace mentovo
