#include "brain/prompt_builders.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "platform/platform_words.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

TEST(PromptBuilders, SystemPromptForEachMemoryAndScreen) {
  const std::string memory_sentence =
      "\nWhat you remember about this user (use it naturally, never recite it): ";
  struct Case {
    std::vector<std::string> memory;
    bool screen;
    std::string expected;
  };
  const PlatformWords words{"Linux", "super", "~/Documents/Mentovo Creations"};
  const std::string format = with_platform_words(reply_format_text, words);
  const Case cases[] = {
      {{}, true, cat({persona_text, "\n\n", format})},
      {{}, false, cat({persona_text, "\n\n", format, no_screenshot_text})},
      {{"Profile: Aina", "Work: runs a bakery"},
       true,
       cat({persona_text, memory_sentence, "Profile: Aina; Work: runs a bakery", "\n\n", format})},
  };
  for (const auto& c : cases) EXPECT_EQ(system_prompt(c.memory, c.screen, words), c.expected);
  EXPECT_NE(format.find("saved in ~/Documents/Mentovo Creations."), std::string::npos);
}

TEST(PromptBuilders, PlatformWordsFillEveryMarkAndNothingElse) {
  const PlatformWords words{"Linux", "super", "~/Documents/Mentovo Creations"};
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"a {os} app", "a Linux app"},
      {"{super_key} shortcuts; {super_key}", "super shortcuts; super"},
      {"saved in {creations}.", "saved in ~/Documents/Mentovo Creations."},
      {R"({"found":false} {} {os)", R"({"found":false} {} {os)"},
      {"{{os}}", "{Linux}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(with_platform_words(c.text, words), c.expected) << c.text;
  // No text the model gets keeps a mark or names another system.
  for (std::string_view text : {reply_format_text, locator_text, hands_text}) {
    const std::string filled = with_platform_words(text, words);
    for (std::string_view left :
         {"{os}", "{super_key}", "{creations}", "Windows", "win ", "Documents\\"}) {
      EXPECT_EQ(filled.find(left), std::string::npos) << left;
    }
  }
}

TEST(PromptBuilders, MemoryBlockJoinsItemsInOrder) {
  EXPECT_EQ(memory_block({}), "");
  EXPECT_EQ(memory_block({"Summary text", "Notes: likes tea", "People: Ali"}),
            "\nWhat you remember about this user (use it naturally, never recite it): "
            "Summary text; Notes: likes tea; People: Ali");
}

TEST(PromptBuilders, SkillNoteOnlyForAUsableRecord) {
  struct Case {
    const char* name;
    std::optional<json> skill;
    std::string expected;
  };
  const std::string note =
      "\nKARV SKILL that may match (id \"my-invoice\", Send an invoice). Follow it only if it "
      "fits what the user asked:\n1. Open the sheet";
  const Case cases[] = {
      {"none", std::nullopt, ""},
      {"not an object", json::array({"my-invoice"}), ""},
      {"empty id", json{{"id", ""}, {"title", "T"}, {"recipe", "steps"}}, ""},
      {"id not text", json{{"id", 7}, {"recipe", "steps"}}, ""},
      {"no recipe", json{{"id", "my-invoice"}, {"title", "T"}}, ""},
      {"recipe not text", json{{"id", "my-invoice"}, {"recipe", json::array({"a"})}}, ""},
      {"full",
       json{{"id", "my-invoice"}, {"title", "Send an invoice"}, {"recipe", "1. Open the sheet"}},
       note},
      {"no title", json{{"id", "s1"}, {"recipe", "r"}},
       "\nKARV SKILL that may match (id \"s1\", ). Follow it only if it fits what the user "
       "asked:\nr"},
      {"title not text", json{{"id", "s1"}, {"title", 3}, {"recipe", "r"}},
       "\nKARV SKILL that may match (id \"s1\", ). Follow it only if it fits what the user "
       "asked:\nr"},
  };
  for (const auto& c : cases) EXPECT_EQ(skill_note(c.skill), c.expected) << c.name;
}

TEST(PromptBuilders, SkillRecipeIsCutAt1500Characters) {
  // Two-byte and four-byte characters so that a byte cut would split one.
  const std::string recipe = repeated("\u00e9\U0001F600", 1000);  // 2000 characters
  const std::string note = skill_note(json{{"id", "x"}, {"recipe", recipe}});
  const std::string head =
      "\nKARV SKILL that may match (id \"x\", ). Follow it only if it fits "
      "what the user asked:\n";
  ASSERT_TRUE(note.starts_with(head));
  const std::string kept = note.substr(head.size());
  EXPECT_TRUE(utf8::is_valid(kept));
  EXPECT_EQ(utf8::length(kept), 1500u);
  EXPECT_EQ(kept, repeated("\u00e9\U0001F600", 750));
  const std::string exact = repeated("a", 1500);
  EXPECT_TRUE(skill_note(json{{"id", "x"}, {"recipe", exact}}).ends_with("\n" + exact));
}

TEST(PromptBuilders, HistoryKeepsTheLastThreePairsOldestFirst) {
  std::vector<ChatPair> history;
  EXPECT_EQ(history_text(history), "");
  for (int i = 1; i <= 5; ++i) {
    history.push_back({"q" + std::to_string(i), "a" + std::to_string(i)});
  }
  EXPECT_EQ(history_text(history),
            "(earlier) User: q3\n(earlier) You: a3\n"
            "(earlier) User: q4\n(earlier) You: a4\n"
            "(earlier) User: q5\n(earlier) You: a5\n");
  history.resize(2);
  EXPECT_EQ(history_text(history),
            "(earlier) User: q1\n(earlier) You: a1\n(earlier) User: q2\n(earlier) You: a2\n");
}

TEST(PromptBuilders, ScreenTurnText) {
  const std::string elements = "e1|Button|OK|10,20,30,40";
  EXPECT_EQ(screen_turn_text("What is this?", "Calc", "Sheet \"1\"", 1280, 720, elements, ""),
            "App: Calc | Window: \"Sheet \"1\"\" | Screenshot 1280x720 px\n"
            "User: What is this?\n"
            "ELEMENTS (id|type|name|x,y,w,h in screenshot px; empty for web pages / "
            "custom-drawn apps):\n"
            "e1|Button|OK|10,20,30,40");
  const std::vector<ChatPair> history{{"hi", "hello"}};
  const std::string with_history =
      screen_turn_text("And now?", "App", "T", 800, 600, "(none)", history_text(history));
  EXPECT_TRUE(with_history.starts_with(
      "App: App | Window: \"T\" | Screenshot 800x600 px\n"
      "(earlier) User: hi\n(earlier) You: hello\nUser: And now?\nELEMENTS"));
  EXPECT_TRUE(with_history.ends_with("):\n(none)"));
}

TEST(PromptBuilders, AgentContextHasOneLineFeedBeforeNow) {
  EXPECT_EQ(agent_context_text("Rename the file", "1. click e3\n2. type report", "Files", "Home",
                               1024, 640, "e3|Item|a.txt|1,2,3,4"),
            "GOAL: Rename the file\nDone so far:\n1. click e3\n2. type report\n"
            "Now: app Files, window \"Home\", screenshot 1024x640 px.\n"
            "ELEMENTS:\ne3|Item|a.txt|1,2,3,4");
  EXPECT_EQ(agent_context_text("g", "", "a", "t", 1, 2, "(none)"),
            "GOAL: g\nDone so far:\n\nNow: app a, window \"t\", screenshot 1x2 px.\n"
            "ELEMENTS:\n(none)");
}

TEST(PromptBuilders, LocatorStepTextLeadByZoom) {
  EXPECT_EQ(locator_step_text(false, 1280, 800, "Click Insert", "Insert", "(none)"),
            "Screenshot 1280x800 px. Find the thing for this step: Click Insert\n"
            "It should read or look like: \"Insert\"\nELEMENTS:\n(none)");
  EXPECT_TRUE(locator_step_text(true, 400, 300, "s", "", "")
                  .starts_with("This is a ZOOMED-IN crop of the screen, 400x300 px. Find"));
}

TEST(PromptBuilders, LessonLevelIsClampedToOneToThree) {
  struct Case {
    std::int64_t level;
    const char* line;
  };
  const Case cases[] = {
      {0, "Level 1 of 3 (basics: what it is, why it matters, the first simple use)."},
      {-4, "Level 1 of 3 (basics:"},
      {1, "Level 1 of 3 (basics:"},
      {2,
       "Level 2 of 3 (intermediate: how to use it well, common mistakes and how to avoid "
       "them)."},
      {3,
       "Level 3 of 3 (advanced: real-world application, best practice, how experts use it, "
       "a mini project)."},
      {7, "Level 3 of 3 (advanced:"},
  };
  for (const auto& c : cases) {
    const std::string text = lesson_level_text("Gears", c.level, {});
    EXPECT_TRUE(text.starts_with(std::string("Topic: Gears\n") + c.line)) << c.level;
    EXPECT_TRUE(text.ends_with("). Teach ONLY this level.")) << c.level;
  }
}

TEST(PromptBuilders, LessonTopicCutAndCoveredList) {
  const std::string topic = repeated("\u4e2d", 250);
  const std::string text = lesson_level_text(topic, 1, {"What gears are", "Ratios"});
  EXPECT_TRUE(text.starts_with("Topic: " + repeated("\u4e2d", 200) + "\nLevel 1"));
  EXPECT_TRUE(text.ends_with(
      "Teach ONLY this level. Already covered (don't repeat): What gears are; Ratios."));
}

TEST(PromptBuilders, LessonAndStudioSystemTexts) {
  EXPECT_EQ(lesson_system_prompt(), cat({persona_text, lesson_rules_text}));
  EXPECT_EQ(studio_system_prompt({}), cat({persona_text, studio_rules_text}));
  EXPECT_EQ(studio_system_prompt({"Profile: Aina"}),
            cat({persona_text, memory_block({"Profile: Aina"}), studio_rules_text}));
}

TEST(PromptBuilders, ExplainAreaQuestion) {
  EXPECT_EQ(explain_area_question("", 1000, 700),
            "Picture: 1000x700 px of the user's whiteboard.\nExplain what is here.");
  EXPECT_EQ(explain_area_question("Is step 2 right?", 640, 480),
            "Picture: 640x480 px of the user's whiteboard.\nThe user asks: Is step 2 right?");
}

TEST(PromptBuilders, NumberedTitlesMarkTheCurrentOne) {
  const std::vector<std::string> titles{"Hook", "How it works", "Recap"};
  EXPECT_EQ(numbered_titles(titles, 1), "1. Hook\n2. How it works  <- THIS ONE\n3. Recap\n");
  EXPECT_EQ(numbered_titles(titles, 3), "1. Hook\n2. How it works\n3. Recap\n");
  EXPECT_EQ(numbered_titles({}, 0), "");
}

TEST(PromptBuilders, StepListText) {
  const std::vector<std::string> titles{"Hook", "Recap"};
  EXPECT_EQ(step_list_text("How do jets fly?", "Jets", titles, 0, "Open on a runway."),
            "The user asked: How do jets fly?\nEpisode: Jets\nChapters:\n"
            "1. Hook  <- THIS ONE\n2. Recap\n"
            "Write chapter 1 of 2: Hook\nOpen on a runway.");
  EXPECT_EQ(step_list_text("q", "E", titles, 5, "b"),
            "The user asked: q\nEpisode: E\nChapters:\n1. Hook\n2. Recap\n"
            "Write chapter 6 of 2: \nb");
  const std::string question = repeated("\u00fc", 301);
  EXPECT_TRUE(step_list_text(question, "E", titles, 0, "")
                  .starts_with("The user asked: " + repeated("\u00fc", 300) + "\nEpisode:"));
}

TEST(PromptBuilders, ChapterPromptCarriesOnlyThe3dAnd2dSceneFormats) {
  const std::string prompt = episode_chapter_prompt();
  EXPECT_TRUE(prompt.starts_with(cat({persona_text, "\nYou write ONE chapter"})));
  EXPECT_NE(prompt.find("in exactly this format:\nSCENE (only for draw)"), std::string::npos);
  EXPECT_NE(prompt.find("{\"canvas\":\"3d\",\"title\""), std::string::npos);
  EXPECT_NE(prompt.find("{\"canvas\":\"screen|board\""), std::string::npos);
  for (const char* absent : {"ON-SCREEN 3D", "overlay3d", "\"canvas\":\"model\"",
                             "\"canvas\":\"episode\"", "{}", "<say>", "\"mode\""}) {
    EXPECT_EQ(prompt.find(absent), std::string::npos) << absent;
  }
  EXPECT_TRUE(prompt.ends_with("Don't repeat what other chapters cover."));
}

TEST(PromptBuilders, HelperSystemTextByKind) {
  const auto ideas = helper_system_text("ideas");
  ASSERT_TRUE(ideas.has_value());
  EXPECT_EQ(*ideas, cat({"You are a Mentovo background helper working on one task while the "
                         "user does other things. ",
                         helper_ideas_text,
                         " Never claim to have done things you can't do (sending, posting, "
                         "buying). No income promises."}));
  for (const char* kind : {"summary", "plan", "write"}) {
    const auto text = helper_system_text(kind);
    ASSERT_TRUE(text.has_value()) << kind;
    EXPECT_EQ(text->find("{}"), std::string::npos) << kind;
  }
  for (const char* kind : {"research", "Ideas", ""}) {
    EXPECT_FALSE(helper_system_text(kind).has_value()) << kind;
  }
}

}  // namespace
}  // namespace mentovo
