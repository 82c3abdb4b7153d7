#include "brain/tone.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mentovo {
namespace {

struct ToneCase {
  std::string question;
  float pace;
  float warmth;
};

std::string words(int n, const std::string& tail = "") {
  std::string out;
  for (int i = 0; i < n; ++i) out += "word ";
  return out + tail;
}

TEST(Tone, ReadMessageTone) {
  const ToneCase cases[] = {
      {"Hi!", 0.55f, 0.9f},
      {"ok", 0.45f, -0.2f},
      {"ok?", 0.45f, 0.0f},
      {"why is my code wrong", 0.45f, -0.45f},   // 5 words: no short-message rule
      {words(28, "step by step"), -1.0f, 0.0f},  // -0.5 - 0.6 clamped
      {"quick asap fast please", 1.0f, 0.6f},    // urgency once: 0.45 + 0.6 clamped
      {"history of rome", 0.45f, 0.6f},          // opens with "hi"
      {"HEY there", 0.45f, 0.6f},                // lower-cased before the opening test
      {"TERIMA KASIH", 0.45f, 0.6f},
      {"EXPLAIN WHY \u00c7A", 0.45f - 0.6f, -0.2f},
      {"thanks \u2764", 0.45f, 0.6f},
      {"thanks \u2764\ufe0f", 0.45f, 0.6f},
      {"\U0001F602", 0.45f, 0.6f},
      {words(10), 0.0f, 0.0f},
      {words(27), 0.0f, 0.0f},
      {words(7, "wrong useless"), 0.0f, -0.45f},
      {"  \u3000 ", 0.45f, -0.2f},  // no words at all
  };
  for (const auto& c : cases) {
    Tone t = read_message_tone(c.question);
    EXPECT_NEAR(t.pace, c.pace, 1e-5) << c.question;
    EXPECT_NEAR(t.warmth, c.warmth, 1e-5) << c.question;
  }
}

TEST(Tone, BlendAndNudge) {
  EXPECT_NEAR(blend_tone(0.0f, 0.55f), 0.1925f, 1e-6);
  EXPECT_NEAR(blend_tone(0.0f, 0.9f), 0.315f, 1e-6);
  EXPECT_FLOAT_EQ(blend_tone(1.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(blend_tone(-1.0f, -1.0f), -1.0f);
  EXPECT_NEAR(nudge_tone(0.5f, 1), 0.605f, 1e-6);
  EXPECT_NEAR(nudge_tone(0.5f, -1), 0.045f, 1e-6);
  EXPECT_FLOAT_EQ(nudge_tone(1.0f, 1), 0.93f);
}

TEST(Tone, ChooseStyle) {
  struct Case {
    const char* setting;
    float pace, warmth;
    const char* style;
  };
  const Case cases[] = {
      {"auto", 0.1925f, 0.315f, "energiser"}, {"", 0.0f, 0.0f, "balanced"},
      {"auto", 0.09f, -0.09f, "balanced"},    {"auto", 0.1f, -0.05f, "driver"},
      {"auto", 0.0f, -0.5f, "driver"},  // exactly 0 counts as fast
      {"auto", -0.5f, 0.0f, "connector"},     {"auto", -0.5f, -0.5f, "analyst"},
      {"driver", -1.0f, 1.0f, "driver"},      {"friendly", 0.0f, 0.0f, "friendly"},
      {"Auto", 0.0f, 0.0f, "Auto"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_style(c.setting, c.pace, c.warmth), c.style)
        << c.setting << " " << c.pace << " " << c.warmth;
  }
}

TEST(Tone, BrainTextPiecesAndFlags) {
  const std::string plain = brain_text("analyst", false, false);
  EXPECT_TRUE(
      plain.starts_with("\n\nHOW YOU THINK (your human-brain layer):\n- READ THE PERSON, "
                        "then meet them where they are."));
  EXPECT_NE(plain.find("moment to moment. Right now they are steady and businesslike: they need "
                       "CLARITY."),
            std::string::npos);
  EXPECT_EQ(plain.find("CHECK UNDERSTANDING BY TRANSFER"), std::string::npos);
  EXPECT_EQ(plain.find("CHALLENGE KINDLY"), std::string::npos);
  EXPECT_TRUE(plain.ends_with(
      "In the JSON also return \"read\":{\"pace\":\"fast|steady\",\"warmth\":\"warm|cool\"} = "
      "how THIS message from the user came across."));

  const std::string full = brain_text("driver", true, true);
  const char* order[] = {"- UNDERSTAND, don't recite.",
                         "- CHECK UNDERSTANDING BY TRANSFER",
                         "- MISTAKES ARE HOW IDEAS ARE FOUND.",
                         "- FOR A PROBLEM OR DECISION",
                         "- STEP BACK.",
                         "- CHALLENGE KINDLY.",
                         "- BE HUMAN.",
                         "In the JSON"};
  std::size_t at = 0;
  for (const char* piece : order) {
    std::size_t found = full.find(std::string("\n") + piece, at);
    ASSERT_NE(found, std::string::npos) << piece;
    at = found + 1;
  }
  EXPECT_NE(brain_text("friendly", false, true).find("You don't know their style yet"),
            std::string::npos);
}

}  // namespace
}  // namespace mentovo
