// Push-to-talk on the real X display with the rest of the desktop faked:
// prints "watching" once keys are watched, then every page event as one
// JSON line.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/core.hpp"
#include "input/push_to_talk.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/linux/x11/xi2_key_watcher.hpp"

namespace {

using namespace mentovo;

class PrintedEvents final : public EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::printf("%s\n", payload.dump().c_str());
    std::fflush(stdout);
  }
  void emit_to(std::string_view, std::string_view event, const nlohmann::json& payload) override {
    emit(event, payload);
  }

 private:
  std::mutex mutex_;
};

class AnnouncedWatcher final : public KeyWatcher {
 public:
  bool start(std::function<void(const KeyWatchEvent&)> on_key) override {
    bool ok = x11::Xi2KeyWatcher().start(std::move(on_key));
    std::printf("%s\n", ok ? "watching" : "not watching");
    std::fflush(stdout);
    return ok;
  }
};

}  // namespace

int main() {
  fake::FakeDesktop desktop;
  App app = desktop.app();
  app.clock = make_system_clock();
  app.events = std::make_shared<PrintedEvents>();
  app.keys = std::make_shared<AnnouncedWatcher>();
  auto core = Core::create(app, {.server_base = "https://srv.test", .access_key = ""});
  PushToTalk ptt;
  ptt.start(core, nullptr);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
