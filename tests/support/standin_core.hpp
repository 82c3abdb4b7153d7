#pragma once
// A Core on a fake desktop whose server is the stand-in server, with a key,
// and the requests it received by path.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../ai/standin_fixture.hpp"
#include "core/core.hpp"

namespace mentovo {

class StandinCoreTest : public testing::StandinTest {
 protected:
  fake::FakeDesktop desktop;
  std::shared_ptr<Core> core =
      Core::create(desktop.app(), {.server_base = server_->base_url(), .access_key = "k"});

  // The requests to one path, in order.
  std::vector<nlohmann::json> requests_to(const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : requests()) {
      if (r["path"] == path) out.push_back(r);
    }
    return out;
  }

  // The bodies of the server events, once the background posts have run.
  std::vector<nlohmann::json> events() {
    desktop.runtime->tasks.wait_idle();
    std::vector<nlohmann::json> out;
    for (const auto& r : requests_to("/event")) out.push_back(r["body"]);
    return out;
  }
};

}  // namespace mentovo
