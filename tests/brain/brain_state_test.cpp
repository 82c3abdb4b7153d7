/*
 * Checks how the stored reading of a user's pace and warmth moves, and what is produced from it.
 * brain_for_question adjusts both values from the question, queues a brain event and returns a
 * prompt block; apply_reply_read adjusts them from the read object in a model's reply and saves
 * the config. The fixture reads live values from the core's prefs and saved ones from the config
 * file, so a test can tell a change in memory from one on disk.
 */
#include "brain/brain_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../support/offline_core.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class BrainStateTest : public OfflineCoreTest {
 protected:
  // Changes memory only. The cases below that expect no saved file rely on this.
  void set(float pace, float warmth) {
    core->prefs.with([&](Config& c) {
      c.read_pace = pace;
      c.read_warmth = warmth;
    });
  }
  Config prefs() { return core->prefs.copy(); }
  // Reads the file again on each call; nullopt is taken to mean that nothing was saved.
  std::optional<Config> saved() {
    std::ifstream in(*config_path(*desktop.folders));
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return config_from_text(s.str());
  }
};

TEST_F(BrainStateTest, QuestionMovesValuesSendsEventAndReturnsBlock) {
  const std::string block = brain_for_question(*core, "Hi!");
  EXPECT_NEAR(prefs().read_pace, 0.1925f, 1e-6);
  EXPECT_NEAR(prefs().read_warmth, 0.315f, 1e-6);
  // The event is compared exactly. The float nearest to 0.1925 widens to a slightly different
  // double, so the event has to carry a rounded value, not the raw float.
  EXPECT_EQ(desktop.events->qev(),
            (std::vector<json>{
                {{"type", "brain"}, {"style", "energiser"}, {"pace", 0.1925}, {"warmth", 0.315}}}));
  EXPECT_NE(block.find("they need ENERGY"), std::string::npos);
  EXPECT_NE(block.find("CHECK UNDERSTANDING BY TRANSFER"), std::string::npos);
  EXPECT_EQ(block.find("CHALLENGE KINDLY"), std::string::npos);
}

TEST_F(BrainStateTest, NeutralQuestionStaysBalanced) {
  brain_for_question(*core, "what is the capital city of the country next to mine");
  EXPECT_EQ(prefs().read_pace, 0.0f);
  EXPECT_EQ(desktop.events->qev().at(0)["style"], "balanced");
}

// An unknown style name goes into the event unchanged, while the block falls back to the wording
// for a style not yet known.
TEST_F(BrainStateTest, FixedAndUnknownStyles) {
  core->prefs.with([](Config& c) { c.brain_style = "friendly"; });
  const std::string block = brain_for_question(*core, "Hi!");
  EXPECT_EQ(desktop.events->qev().at(0)["style"], "friendly");
  EXPECT_NE(block.find("You don't know their style yet"), std::string::npos);
}

// Warmth reaches the same 0.315 as with the brain switched on.
TEST_F(BrainStateTest, BrainOffSendsNothingButStillLearns) {
  core->prefs.with([](Config& c) { c.brain_on = false; });
  EXPECT_EQ(brain_for_question(*core, "Hi!"), "");
  EXPECT_TRUE(desktop.events->qev().empty());
  EXPECT_NEAR(prefs().read_warmth, 0.315f, 1e-6);
}

// Both results fit keeping 0.65 of the old value and moving by 0.28: 0.325 + 0.28 = 0.605 for
// fast, and 0.325 - 0.28 = 0.045 for cool.
TEST_F(BrainStateTest, ReplyReadNudgesAndSaves) {
  set(0.5f, 0.5f);
  apply_reply_read(*core, json::parse(R"({"read":{"pace":"fast","warmth":"cool"}})"));
  EXPECT_NEAR(prefs().read_pace, 0.605f, 1e-6);
  EXPECT_NEAR(prefs().read_warmth, 0.045f, 1e-6);
  ASSERT_TRUE(saved());
  EXPECT_NEAR(saved()->read_pace, 0.605f, 1e-6);
}

// Saving depends on read being an object, not on a word being recognised, so even an empty object
// writes the file.
TEST_F(BrainStateTest, ReplyReadIgnoresOtherValues) {
  struct Case {
    const char* reply;
    bool saves;
  };
  const Case cases[] = {
      {R"({"read":{"pace":"Fast","warmth":" warm"}})", true},  // exact words only, still saved
      {R"({"read":{}})", true},
      {R"({"read":"fast"})", false},
      {R"({"read":null})", false},
      {R"({"say":"hi"})", false},
      {R"([1,2])", false},
  };
  for (const auto& c : cases) {
    // Without this, a file written by an earlier case would count as saved in a later one.
    std::filesystem::remove(*config_path(*desktop.folders));
    set(0.5f, 0.5f);
    apply_reply_read(*core, json::parse(c.reply));
    EXPECT_EQ(prefs().read_pace, 0.5f) << c.reply;
    EXPECT_EQ(prefs().read_warmth, 0.5f) << c.reply;
    EXPECT_EQ(saved().has_value(), c.saves) << c.reply;
  }
}

}  // namespace
}  // namespace mentovo
