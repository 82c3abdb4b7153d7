#include "brain/memory_store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/offline_core.hpp"
#include "brain/memory_action.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// No key is stored, so calls to the server fail before anything is sent.
class MemoryLocalTest : public OfflineCoreTest {
 protected:
  std::vector<std::string> lines() { return core->prefs.copy().memory; }
};

TEST_F(MemoryLocalTest, RememberCleansAndDeduplicates) {
  const std::string long_fact = "Notes: " + std::string(193, 'x');  // 200 characters
  remember_items(core, {"Work: baker", "Work: baker", "ok", "  a  ", long_fact,
                        "Notes: card 4111 1111 1111 1111", "Notes: key sk-abcdefghijklmnop"});
  EXPECT_EQ(lines(), (std::vector<std::string>{"Work: baker", long_fact.substr(0, 160)}));
  remember_items(core, {"Work: baker"});
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(MemoryLocalTest, CutByCharactersNotBytes) {
  std::string fact;
  for (int i = 0; i < 200; ++i) fact += "\u00e9";
  remember_items(core, {fact});
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].size(), 320u);
}

TEST_F(MemoryLocalTest, KeepsTheNewestForty) {
  core->prefs.with([](Config& c) {
    for (int i = 0; i < 40; ++i) c.memory.push_back("Notes: old " + std::to_string(i));
  });
  remember_items(core, {"Notes: newest"});
  auto kept = lines();
  ASSERT_EQ(kept.size(), 40u);
  EXPECT_EQ(kept.front(), "Notes: old 1");
  EXPECT_EQ(kept.back(), "Notes: newest");
}

TEST_F(MemoryLocalTest, NothingLeftSavesNothing) {
  remember_items(core, {"ok", "  ", "sk-abcdefghijklmnopq"});
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(std::filesystem::exists(*config_path(*desktop.folders)));
}

TEST_F(MemoryLocalTest, StoreSummary) {
  struct Case {
    json reply;
    std::string summary;
  };
  std::string long_summary;
  for (int i = 0; i < 1000; ++i) long_summary += "\u00e9";
  const Case cases[] = {
      {{{"summary", "The user is a baker"}}, "The user is a baker"},
      {{{"summary", 5}}, "before"},
      {{{"ok", true}}, "before"},
      {json::array({"summary"}), "before"},
      {{{"summary", ""}}, ""},
      {{{"summary", long_summary}}, long_summary.substr(0, 1800)},  // 900 characters
  };
  for (const auto& c : cases) {
    core->prefs.with([](Config& cfg) { cfg.mem_summary = "before"; });
    store_memory_summary(*core, c.reply);
    EXPECT_EQ(core->prefs.copy().mem_summary, c.summary) << c.reply;
  }
}

TEST_F(MemoryLocalTest, RefusedBeforeSending) {
  struct Case {
    json body;
    const char* message;
  };
  const std::string secret = "That looks like a key or password, so Mentovo won't keep it.";
  const Case cases[] = {
      {{{"action", "Clear"}}, "Unknown memory action."},
      {json::object(), "Unknown memory action."},
      {{{"action", 3}}, "Unknown memory action."},
      {json::array({"clear"}), "Unknown memory action."},
      {"clear", "Unknown memory action."},
      {{{"action", "add"},
        {"items",
         {{{"type", "Work"}, {"title", "baker"}},
          {{"type", "Notes"}, {"title", "AKIA1234567890AB"}}}}},
       secret.c_str()},
      {{{"action", "about"}, {"about", "my card is 4111-1111-1111-1111"}}, secret.c_str()},
  };
  core->prefs.with([](Config& c) { c.memory = {"Work: baker"}; });
  for (const auto& c : cases) {
    auto r = memory_action(*core, c.body, {});
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error(), c.message) << c.body;
  }
  EXPECT_EQ(lines(), std::vector<std::string>{"Work: baker"});
}

}  // namespace
}  // namespace mentovo
