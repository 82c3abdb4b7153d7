#pragma once
// A Core on a fake desktop with no stored key and an unreachable server, so
// nothing a test starts can leave the machine.

#include <gtest/gtest.h>

#include <memory>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo {

class OfflineCoreTest : public ::testing::Test {
 protected:
  void TearDown() override { desktop.runtime->tasks.wait_idle(); }

  fake::FakeDesktop desktop;
  std::shared_ptr<Core> core =
      Core::create(desktop.app(), {.server_base = "https://127.0.0.1:9", .access_key = ""});
};

}  // namespace mentovo
