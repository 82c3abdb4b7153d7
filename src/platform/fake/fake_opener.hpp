/*
 * Stands in for the desktop's opener in tests: open and reveal launch nothing and append to
 * separate lists, which share one mutex.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/opener.hpp"

namespace mentovo::fake {

// Records what would have been opened.
class FakeOpener final : public Opener {
 public:
  bool open(const std::string& target) override {
    std::lock_guard<std::mutex> g(mutex_);
    opened_.push_back(target);
    return works;
  }
  bool reveal(const std::string& file) override {
    std::lock_guard<std::mutex> g(mutex_);
    revealed_.push_back(file);
    return works;
  }
  std::vector<std::string> revealed() const {
    std::lock_guard<std::mutex> g(mutex_);
    return revealed_;
  }
  std::vector<std::string> opened() const {
    std::lock_guard<std::mutex> g(mutex_);
    return opened_;
  }
  // Both calls return this and record their argument even when it is false. Set it before other
  // threads call in, as a plain write takes no lock.
  bool works = true;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<std::string> revealed_;
};

}  // namespace mentovo::fake
