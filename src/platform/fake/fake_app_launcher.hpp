#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/app_launcher.hpp"

namespace mentovo::fake {

// A fixed list of applications; records which entries were started.
class FakeAppLauncher final : public AppLauncher {
 public:
  void add(InstalledApp app) {
    std::lock_guard<std::mutex> g(mutex_);
    apps_.push_back(std::move(app));
  }
  std::vector<InstalledApp> installed() override {
    std::lock_guard<std::mutex> g(mutex_);
    return apps_;
  }
  Status launch(const std::string& id) override {
    std::lock_guard<std::mutex> g(mutex_);
    if (!failure.empty()) return fail(failure);
    launched_.push_back(id);
    return ok_status();
  }
  std::vector<std::string> launched() const {
    std::lock_guard<std::mutex> g(mutex_);
    return launched_;
  }
  std::string failure;  // when set, every launch fails with it

 private:
  mutable std::mutex mutex_;
  std::vector<InstalledApp> apps_;
  std::vector<std::string> launched_;
};

}  // namespace mentovo::fake
