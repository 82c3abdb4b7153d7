#pragma once
// A counting semaphore that hands out permits in the order they were asked
// for, so no waiter is overtaken by later ones.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mentovo {

class FairSemaphore {
 public:
  explicit FairSemaphore(std::uint32_t permits) : free_(permits) {}
  FairSemaphore(const FairSemaphore&) = delete;
  FairSemaphore& operator=(const FairSemaphore&) = delete;

  void acquire();
  void release();

  // Holds one permit for its lifetime.
  class Permit {
   public:
    explicit Permit(FairSemaphore& s) : s_(s) { s_.acquire(); }
    ~Permit() { s_.release(); }
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;

   private:
    FairSemaphore& s_;
  };

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::uint32_t free_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace mentovo
