#pragma once
// A Core on the fake desktop, with a primary monitor and a panel window, and
// services without another application's desktop.

#include <memory>

#include "../support/fake_services.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo::testing {

struct ShellFixture {
  fake::FakeDesktop desktop;
  std::shared_ptr<Core> core =
      Core::create(desktop.app(), {.server_base = "https://srv.test", .access_key = ""});
  fake::FakeWindows& windows = *desktop.windows;
  std::shared_ptr<Services> services = no_desktop_services();

  ShellFixture() { windows.set_monitor(Monitor{0, 0, 1920, 1080, 1}); }

  void add_window(const std::string& label, bool visible = true) {
    WindowSpec spec;
    spec.label = label;
    spec.visible = visible;
    (void)windows.build(spec);
    windows.clear_log();
  }
  std::vector<nlohmann::json> events() const { return desktop.events->qev(); }
};

}  // namespace mentovo::testing
