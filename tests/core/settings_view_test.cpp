/*
 * Runs preference changes through set_prefs on a Core built over a fake desktop, and compares what
 * comes out in up to three places: the JSON view the call returns, the live prefs, and the config
 * file read back from disk. Tests that need a starting state write it straight into the prefs,
 * then send one change and look at its effect. Clearing the server's memory is replaced by a
 * counter, which is read only once the desktop's task queue is idle.
 */
#include "core/settings_view.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "core/config_file.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/files.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Member order matters: core is built from desktop.app(), so desktop must be declared first, and
// it is then also destroyed last.
class SettingsTest : public ::testing::Test {
 protected:
  fake::FakeDesktop desktop;
  std::shared_ptr<Core> core =
      Core::create(desktop.app(), {.server_base = "https://srv.test/", .access_key = ""});
  std::atomic<int> clears{0};
  MemoryClearTask clear = [this](std::shared_ptr<Core>) { ++clears; };

  json change(const json& prefs) { return set_prefs(core, prefs, clear).value(); }
  // A missing or unparsable file gives a default Config instead of a failure, so a test that cares
  // whether the file exists has to read it directly.
  Config saved() {
    auto text = files::read(*config_path(*desktop.folders));
    return text ? config_from_text(*text).value_or(Config{}) : Config{};
  }
};

TEST_F(SettingsTest, ViewNamesAndDerivedValues) {
  core->prefs.with([](Config& c) { c.read_pace = 0.1f; });
  json v = get_config(*core);
  EXPECT_EQ(v.size(), 24u);
  EXPECT_EQ(v["capturesHidden"], true);
  EXPECT_EQ(v["server"], "https://srv.test");
  EXPECT_EQ(v["version"], "1.9.13");
  EXPECT_EQ(v["platform"], "windows");
  // The view holds the stored float widened to double, about 0.10000000149, so it equals the
  // widened 0.1f but not the double 0.1.
  EXPECT_EQ(v["readPace"].get<double>(), static_cast<double>(0.1f));
  EXPECT_NE(v["readPace"].get<double>(), 0.1);
}

TEST_F(SettingsTest, ReadStyleTable) {
  // An estimate counts once its size reaches 0.1: (0.05, -0.09) is balanced, while (0.1, -0.1) is
  // already driver. When only one value counts, a zero in the other falls on the positive side, so
  // (0, 0.5) is energiser and (-0.5, 0) is connector.
  const std::tuple<float, float, const char*> cases[] = {
      {0.05f, -0.09f, "balanced"}, {0.1f, -0.1f, "driver"},    {0.0f, 0.5f, "energiser"},
      {0.5f, 0.5f, "energiser"},   {-0.5f, 0.5f, "connector"}, {-0.5f, -0.5f, "analyst"},
      {-0.5f, 0.0f, "connector"},
  };
  for (auto [pace, warmth, style] : cases) EXPECT_EQ(read_style(pace, warmth), style);
}

TEST_F(SettingsTest, ChangesTable) {
  struct Case {
    const char* name;
    json prefs;
    std::function<void(const Config&)> check;
  };
  // Text is cut and kept, while a value of the wrong type or outside the known styles leaves the
  // setting as it was. The name limit counts characters, not bytes: 70 two-byte letters become 60
  // letters, which take 120 bytes.
  const Case cases[] = {
      {"voice cut to 120 characters",
       {{"voice", std::string(100, 'a') + std::string(100, 'o')}},
       [](const Config& c) { EXPECT_EQ(c.voice, std::string(100, 'a') + std::string(20, 'o')); }},
      {"non-ASCII name cut to 60 characters",
       {{"name",
         [] {
           std::string s;
           for (int i = 0; i < 70; ++i) s += "ß";
           return s;
         }()}},
       [](const Config& c) { EXPECT_EQ(utf8::length(c.name), 60u); }},
      {"speak as a string is ignored",
       {{"speak", "false"}},
       [](const Config& c) { EXPECT_TRUE(c.speak); }},
      {"capitalised style is ignored",
       {{"brainStyle", "Driver"}},
       [](const Config& c) { EXPECT_EQ(c.brain_style, "auto"); }},
      {"balanced is not a style",
       {{"brainStyle", "balanced"}},
       [](const Config& c) { EXPECT_EQ(c.brain_style, "auto"); }},
      {"a style is stored",
       {{"brainStyle", "driver"}},
       [](const Config& c) { EXPECT_EQ(c.brain_style, "driver"); }},
      {"booleans are stored",
       {{"maxSmart", true}, {"shareUsage", false}, {"seeScreen", false}},
       [](const Config& c) {
         EXPECT_TRUE(c.max_smart);
         EXPECT_FALSE(c.share_usage);
         EXPECT_FALSE(c.see_screen);
       }},
      {"snake_case keys are not settings",
       {{"max_smart", true}},
       [](const Config& c) { EXPECT_FALSE(c.max_smart); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from defaults keeps one row's change from satisfying the next row's check.
    core->prefs.replace(Config{});
    change(c.prefs);
    c.check(core->prefs.copy());
    c.check(saved());
  }
}

TEST_F(SettingsTest, ForgetEmptiesMemoryAtOnceAndClearsTheServerLater) {
  core->prefs.with([](Config& c) {
    c.memory = {"a", "b"};
    c.mem_summary = "likes cats";
  });
  json v = change({{"forget", true}});
  EXPECT_EQ(v["memory"], json::array());
  EXPECT_EQ(core->prefs.copy().mem_summary, "");
  // The server clear runs as a background task, so the counter means something only after the
  // queue is idle. The second wait below shows that "forget": false queues nothing, as the count
  // stays at 1.
  desktop.runtime->tasks.wait_idle();
  EXPECT_EQ(clears.load(), 1);
  change({{"forget", false}});
  desktop.runtime->tasks.wait_idle();
  EXPECT_EQ(clears.load(), 1);
}

TEST_F(SettingsTest, DailyOffEmptiesAppCounts) {
  core->prefs.with([](Config& c) { c.apps = {{"code", 4}}; });
  change({{"daily", true}});
  EXPECT_EQ(core->prefs.copy().apps.size(), 1u);
  change({{"daily", false}});
  EXPECT_TRUE(core->prefs.copy().apps.empty());
}

TEST_F(SettingsTest, BrainResetZeroesTheEstimates) {
  core->prefs.with([](Config& c) {
    c.read_pace = 0.7f;
    c.read_warmth = -0.4f;
  });
  json v = change({{"brainReset", true}});
  EXPECT_EQ(v["readPace"], 0.0);
  EXPECT_EQ(v["readWarmth"], 0.0);
  EXPECT_EQ(v["readStyle"], "balanced");
}

TEST_F(SettingsTest, EveryCallReappliesProtectionAndSaves) {
  // None of these three inputs holds a known setting, yet each call still applies window
  // protection, which gives the count of 3.
  for (const json& prefs : {json{{"unknown", 1}}, json("not an object"), json(nullptr)}) {
    change(prefs);
  }
  EXPECT_EQ(desktop.windows->protection_calls(), 3);
  EXPECT_TRUE(desktop.windows->protected_now());
  EXPECT_TRUE(files::read(*config_path(*desktop.folders)).has_value());
  change({{"recordable", true}});
  EXPECT_FALSE(desktop.windows->protected_now());
}

}  // namespace
}  // namespace mentovo
