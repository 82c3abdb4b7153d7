/*
 * Runs run_startup_task against the scripted local server and checks which requests go out, in
 * what order, and what ends up in the settings. Each test starts a core through the fixture, may
 * fill its prefs, runs the task and then compares the recorded requests or the settings in memory
 * and on disk. Cores started in one test share the fake desktop and its folders, which is how the
 * upload mark of one run reaches the next.
 */
#include "assistant/startup_task.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "../ai/standin_fixture.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/settings_view.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class StartupTest : public testing::StandinTest {
 protected:
  fake::FakeDesktop desktop;

  // Without an argument the core talks to the local server; the offline test passes an address
  // that can't be reached.
  std::shared_ptr<Core> start(std::optional<std::string> base = std::nullopt) {
    // Each run is a fresh process as far as the ping spacing goes.
    desktop.clock->advance(std::chrono::minutes(1));
    return Core::create(desktop.app(),
                        {.server_base = base.value_or(server_->base_url()), .access_key = "key-1"});
  }

  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : requests())
      out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    return out;
  }

  // Reads the settings file instead of the core's copy. A missing or unreadable file gives a
  // default Config.
  Config saved() {
    auto text = files::read(*config_path(*desktop.folders));
    return text ? config_from_text(*text).value_or(Config{}) : Config{};
  }
};

TEST_F(StartupTest, StepsRunInOrderAndTheUploadHappensOnce) {
  // The first /memory rule takes only bodies that contain "get" in quotes, so the add request is
  // answered by the plain rule after it.
  script(json::array({
      {{"path", "/memory"},
       {"match", {{"body_contains", "\"get\""}}},
       {"reply", {{"status", 200}, {"json", {{"summary", "Likes tea."}}}}}},
      {{"path", "/memory"}, {"reply", {{"status", 200}, {"json", {{"ok", true}}}}}},
      {{"path", "/skills.json"},
       {"reply", {{"status", 200}, {"json", {{"skills", {{{"id", "srv-1"}, {"title", "S"}}}}}}}}},
  }));
  auto core = start();
  // Three entries set before the task runs give it something to upload; the add request must carry
  // all three.
  core->prefs.with([](Config& c) { c.memory = {"Profile: Ana", "Work: teacher", "Notes: x"}; });
  run_startup_task(core);

  EXPECT_EQ(paths(), (std::vector<std::string>{"GET /status", "POST /memory", "POST /memory",
                                               "GET /skills.json"}));
  // Index 0 is the status request, 1 the upload, 2 the summary request and 3 the skill list.
  auto all = requests();
  EXPECT_EQ(all[1]["body"]["action"], "add");
  EXPECT_EQ(all[1]["body"]["items"].size(), 3u);
  EXPECT_EQ(all[2]["body"], (json{{"action", "get"}}));
  // The skill list is fetched without the access key.
  EXPECT_FALSE(all[3]["headers"].contains("x-api-key"));
  EXPECT_TRUE(saved().mem_synced);
  EXPECT_EQ(core->prefs.copy().mem_summary, "Likes tea.");
  ASSERT_EQ(core->server_skills.copy().size(), 1u);

  // Drops the first run's requests, so that an add found below can only come from the second run.
  server_->clear_requests();
  auto next = start();
  run_startup_task(next);
  for (const auto& r : requests()) EXPECT_NE(r["body"].value("action", ""), "add");
}

TEST_F(StartupTest, EmptyMemoryIsMarkedSyncedWithoutARequest) {
  auto core = start();
  run_startup_task(core);
  for (const auto& r : requests()) EXPECT_NE(r["body"].value("action", ""), "add");
  // Nothing to upload still counts as synced.
  EXPECT_TRUE(core->prefs.copy().mem_synced);
}

TEST_F(StartupTest, SkillListsThatDoNotCountAreIgnored) {
  // In order: a good list under a failing status, an empty list, a body that is not JSON, and a
  // string where the list belongs.
  const json replies[] = {
      {{"status", 404}, {"json", {{"skills", {{{"id", "x"}}}}}}},
      {{"status", 200}, {"json", {{"skills", json::array()}}}},
      {{"status", 200}, {"body", "<html>not json</html>"}},
      {{"status", 200}, {"json", {{"skills", "nope"}}}},
  };
  // A new core for each reply keeps one case from affecting the next.
  for (const auto& reply : replies) {
    script(json::array({{{"path", "/skills.json"}, {"reply", reply}}}));
    auto core = start();
    run_startup_task(core);
    EXPECT_TRUE(core->server_skills.copy().empty()) << reply.dump();
  }
}

TEST_F(StartupTest, ServerDownChangesNothingAndFinishes) {
  // Nothing is expected to listen on port 1 of this machine, so the requests fail to connect.
  auto core = start("https://127.0.0.1:1");
  core->prefs.with([](Config& c) {
    c.memory = {"Profile: Ana"};
    // Set beforehand to show that a failed fetch leaves the old summary in place.
    c.mem_summary = "kept";
  });
  run_startup_task(core);
  Config c = core->prefs.copy();
  EXPECT_FALSE(c.mem_synced);
  EXPECT_EQ(c.mem_summary, "kept");
  EXPECT_TRUE(core->server_skills.copy().empty());
}

TEST_F(StartupTest, AForgetDuringStartUpStaysForgotten) {
  script(json::array({
      {{"path", "/memory"},
       {"match", {{"body_contains", "\"get\""}}},
       {"reply", {{"status", 200}, {"delay_ms", 300}, {"json", {{"summary", "Old summary."}}}}}},
      {{"path", "/memory"}, {"reply", {{"status", 200}, {"json", {{"ok", true}}}}}},
  }));
  auto core = start();
  core->prefs.with([](Config& c) { c.memory = {"Profile: Ana"}; });
  // The task blocks until its requests are answered, so it needs its own thread for the forget to
  // fall in between.
  std::thread task([&] { run_startup_task(core); });
  // Forget while the summary request is under way.
  for (int i = 0; i < 200 && requests().size() < 3; ++i) {
    // Polls up to 200 times at 5 ms, about a second. The third request is the "get", after the
    // status and the add, and its reply is held back for 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(set_prefs(core, json{{"forget", true}}, nullptr).ok());
  // The late summary must have arrived before the settings are read, or the test would prove
  // nothing.
  task.join();
  Config c = core->prefs.copy();
  EXPECT_TRUE(c.memory.empty());
  EXPECT_EQ(c.mem_summary, "");
  EXPECT_EQ(saved().mem_summary, "");
}

}  // namespace
}  // namespace mentovo
