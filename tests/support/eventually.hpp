#pragma once
// Polls what a test waits for until it holds or the deadline passes; loaded
// machines take their time, so tests never wait a fixed while instead.

#include <chrono>
#include <thread>

namespace mentovo::testing {

template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds deadline = std::chrono::seconds(10),
                std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace mentovo::testing
