/*
 * Checks how remembered facts, kept as lines such as "Work: baker", are split and chosen for a
 * prompt. memory_category separates the category from the fact, and memory_items_json turns lines
 * into objects with a type and a title. memory_for_prompt gives the summary first, then the newest
 * lines whose fact the summary does not already contain. Lines are stored oldest first, so the
 * prompt lists them in reverse.
 */
#include "brain/memory_lines.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/offline_core.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// A line without an exact category and colon at its start becomes a note with its whole text. The
// category is matched before trimming, so " Work: x " is a note that reads "Work: x".
TEST(MemoryLines, Category) {
  struct Case {
    const char* line;
    const char* category;
    const char* text;
  };
  const Case cases[] = {
      {"Work: baker", "Work", "baker"},
      {"Preference:  green tea\u3000", "Preference", "green tea"},
      {"Profile:", "Profile", ""},
      {"People:Aisha is my sister", "People", "Aisha is my sister"},
      {"Notes: x", "Notes", "x"},
      {"likes green tea", "Notes", "likes green tea"},
      {"work: x", "Notes", "work: x"},    // case-sensitive
      {"Work : x", "Notes", "Work : x"},  // no blank before the colon
      {" Work: x ", "Notes", "Work: x"},  // nor before the word
      {"Workshop: pottery", "Notes", "Workshop: pottery"},
  };
  for (const auto& c : cases) {
    MemoryLine m = memory_category(c.line);
    EXPECT_EQ(m.category, c.category) << c.line;
    EXPECT_EQ(m.text, c.text) << c.line;
  }
}

TEST(MemoryLines, ItemsJson) {
  EXPECT_EQ(
      memory_items_json({"Work: baker", "likes tea"}),
      json::parse(R"([{"type":"Work","title":"baker"},{"type":"Notes","title":"likes tea"}])"));
  EXPECT_EQ(memory_items_json({}), json::array());
}

class MemoryPromptTest : public OfflineCoreTest {
 protected:
  std::vector<std::string> prompt(std::string summary, std::vector<std::string> lines) {
    core->prefs.with([&](Config& c) {
      c.mem_summary = std::move(summary);
      c.memory = std::move(lines);
    });
    return memory_for_prompt(*core);
  }
};

// "Work: baker" is left out because the summary contains "baker"; the category plays no part. The
// comparison is case-sensitive, so "Tea" stays beside "Likes tea".
TEST_F(MemoryPromptTest, SummaryAndNewestLines) {
  EXPECT_EQ(prompt("The user is a baker", {"People: Sam", "Work: baker"}),
            (std::vector<std::string>{"The user is a baker", "People: Sam"}));
  EXPECT_EQ(prompt("  \n", {"Notes: a", "Notes: b"}),
            (std::vector<std::string>{"Notes: b", "Notes: a"}));
  EXPECT_EQ(prompt("", {}), std::vector<std::string>{});
  // "Profile:" has an empty fact, which a summary always contains.
  EXPECT_EQ(prompt("Likes tea", {"Profile:", "Notes: Tea"}),
            (std::vector<std::string>{"Likes tea", "Notes: Tea"}));
}

// The twelve newest lines are facts 19 down to 8. Fact 19 is already in the summary and its place
// is not refilled from fact 7, which leaves eleven lines plus the summary.
TEST_F(MemoryPromptTest, TwelveNewestLinesLookedAtSkippedOnesCount) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) lines.push_back("Notes: fact " + std::to_string(i));
  auto out = prompt("mentions fact 19 already", lines);
  ASSERT_EQ(out.size(), 12u);  // the summary and lines 18 down to 8
  EXPECT_EQ(out[0], "mentions fact 19 already");
  EXPECT_EQ(out[1], "Notes: fact 18");
  EXPECT_EQ(out[11], "Notes: fact 8");
}

}  // namespace
}  // namespace mentovo
