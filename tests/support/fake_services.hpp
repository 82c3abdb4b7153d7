#pragma once
// The program's services object on the fake desktop, as run() builds one on
// the real desktop: the screen of another application (its windows, pixels
// and our own windows) and the hooks a test gives; no accessibility worker
// and no on-screen keyboard unless the test adds them.

#include <memory>

#include "lib/services.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo::testing {

struct FakeScreen {
  std::shared_ptr<fake::FakeDesktopWindows> windows = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<fake::FakeScreenCapture> capture = std::make_shared<fake::FakeScreenCapture>();
  std::shared_ptr<fake::FakeOwnWindows> own = std::make_shared<fake::FakeOwnWindows>();

  ScreenServices services(std::shared_ptr<UiaWorker> uia = nullptr) const {
    return ScreenServices{Desktop{windows, capture, own}, std::move(uia)};
  }
};

// Services with no desktop at all: nothing is looked at, tracked or placed.
inline std::shared_ptr<Services> no_desktop_services() { return std::make_shared<Services>(); }

// Services on this fake screen: its windows are tracked and the board placed
// beside them; questions look at it.
inline std::shared_ptr<Services> fake_services(const FakeScreen& screen) {
  auto services = std::make_shared<Services>();
  services->desktop = screen.windows;
  services->ask.screen = screen.services();
  return services;
}

}  // namespace mentovo::testing
