#include "brain/prompt_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++n;
  }
  return n;
}

const std::vector<std::pair<const char*, std::string_view>>& all_texts() {
  static const std::vector<std::pair<const char*, std::string_view>> texts{
      {"persona", persona_text},
      {"reply_format", reply_format_text},
      {"no_screenshot", no_screenshot_text},
      {"code_mode", code_mode_text},
      {"connector_answer", connector_answer_text},
      {"lesson_rules", lesson_rules_text},
      {"studio_rules", studio_rules_text},
      {"handwriting", handwriting_text},
      {"chapter_rules", chapter_rules_text},
      {"locator", locator_text},
      {"hands", hands_text},
      {"dictation", dictation_text},
      {"daily_card", daily_card_text},
      {"notes", notes_text},
      {"helper_frame", helper_frame_text},
      {"helper_ideas", helper_ideas_text},
      {"helper_summary", helper_summary_text},
      {"helper_plan", helper_plan_text},
      {"helper_write", helper_write_text},
  };
  return texts;
}

TEST(PromptTexts, AreValidUtf8AndOnlyTheTemplatesHoldAPlaceholder) {
  for (const auto& [name, text] : all_texts()) {
    EXPECT_TRUE(utf8::is_valid(text)) << name;
    const bool is_template = text == chapter_rules_text || text == helper_frame_text;
    EXPECT_EQ(count_of(text, "{}"), is_template ? 1u : 0u) << name;
  }
}

TEST(PromptTexts, TextsJoinedToThePersonaStartOnANewLine) {
  EXPECT_FALSE(persona_text.ends_with('\n'));
  for (std::string_view text : {no_screenshot_text, code_mode_text, connector_answer_text,
                                lesson_rules_text, studio_rules_text, chapter_rules_text}) {
    EXPECT_TRUE(text.starts_with('\n')) << text.substr(0, 40);
  }
}

TEST(PromptTexts, ReplyFormatHoldsTheSkeletonVerbatim) {
  constexpr std::string_view skeleton =
      R"({"mode":"answer|guide|draw|lesson|agent","steps":[...],"scene":null,"topic":"",)"
      R"("remember":[],"read":{"pace":"fast|steady","warmth":"warm|cool"}})";
  EXPECT_EQ(count_of(reply_format_text, std::string("<json>") + std::string(skeleton) + "</json>"),
            1u);
  EXPECT_TRUE(reply_format_text.starts_with("Reply in EXACTLY this format:\n<say>"));
}

TEST(PromptTexts, ReplyFormatSectionsComeInOrder) {
  const std::string_view order[] = {
      "Reply in EXACTLY this format:",
      "<say>",
      "</say>\n<json>",
      "Modes:",
      "saved in {creations}.",
      "ANSWER THE QUESTION THAT WAS ASKED.",
      "- \"guide\":",
      "- \"draw\":",
      "- \"lesson\":",
      "- \"agent\":",
      "- \"answer\":",
      "\"remember\":",
      "\"skill\":",
      "SCENE (only for draw)",
      "{\"canvas\":\"3d\"",
      "{\"canvas\":\"screen|board\"",
      "ON-SCREEN 3D",
      "{\"canvas\":\"overlay3d\"",
      "{\"canvas\":\"model\"",
      "ABSTRACT IDEAS",
      "{\"canvas\":\"episode\"",
  };
  std::size_t at = 0;
  for (std::string_view mark : order) {
    const std::size_t found = reply_format_text.find(mark, at);
    ASSERT_NE(found, std::string_view::npos) << "missing or out of order: " << mark;
    at = found + mark.size();
  }
  // The chapter prompt cuts at these two; a second copy would move the cut.
  EXPECT_EQ(count_of(reply_format_text, scene_section_mark), 1u);
  EXPECT_EQ(count_of(reply_format_text, overlay_section_mark), 1u);
}

TEST(PromptTexts, ReplyFormatNamesWhatTheDispatcherAndWhiteboardRead) {
  // Categories of remembered facts, step kinds, shapes and materials that the
  // other parts of the program read back.
  const std::string_view names[] = {"\"Profile: ...\"",
                                    "\"Preference: ...\"",
                                    "\"Work: ...\"",
                                    "\"People: ...\"",
                                    "\"Notes: ...\"",
                                    "click|type|info",
                                    "\"box\":null",
                                    "\"KARV SKILL\"",
                                    "combustion_chamber",
                                    "jet_engine",
                                    "wind_turbine",
                                    "solar_panel",
                                    "wrench",
                                    "rounded-box",
                                    "clear-plastic",
                                    "brushed-metal",
                                    "\"t\":\"highlight\"",
                                    "\"t\":\"curve\"",
                                    "\"pts\"",
                                    "cyan|violet|green|amber|pink|white|red",
                                    "calm|upbeat|epic|none",
                                    "\"on_screen\":true|false",
                                    "at least 300x240",
                                    "1000 x 600"};
  for (std::string_view name : names) {
    EXPECT_NE(reply_format_text.find(name), std::string_view::npos) << name;
  }
}

TEST(PromptTexts, WholeQuotedTextsAreExact) {
  EXPECT_EQ(no_screenshot_text,
            "\nThere is NO screenshot this time: never use guide; use answer, draw (canvas "
            "board), lesson or agent.");
  EXPECT_EQ(connector_answer_text,
            "\nAnswer the user's request using the connector result below. 1 to 4 short spoken "
            "sentences, simple English, no markdown. Never read out secrets, passwords or long "
            "IDs.");
  EXPECT_EQ(helper_frame_text,
            "You are a Mentovo background helper working on one task while the user does other "
            "things. {} Never claim to have done things you can't do (sending, posting, "
            "buying). No income promises.");
}

TEST(PromptTexts, QuotedSentencesAreExact) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {persona_text,
       "You are Mentovo, an AI teacher that lives next to the user's cursor on their "
       "computer."},
      {persona_text, "If asked who made you, say KARV."},
      {code_mode_text, "\nCODE MODE: the user wants help with code."},
      {code_mode_text, "(what it does, the bug, the fix)"},
      {code_mode_text,
       R"("code":{"file":"short_name.py","lang":"python|javascript|powershell|html|text",)"
       R"("content":"..."})"},
      {lesson_rules_text, "Learn -> Understand -> Act."},
      {lesson_rules_text,
       R"({"title":"...","cards":[{"title":"...","body":"...","example":"...","visual":null}],)"
       R"("quiz":[{"q":"...","options":["..."],"answer":0,"why":"..."}]})"},
      {studio_rules_text, R"({"say":"what you say out loud, 2-6 sentences","title":"short title",)"
                          R"("steps":[{"say":"one sentence","shapes":[...]}],"model":""})"},
      {locator_text, "You find one thing on a screenshot of a {os} app or website."},
      {locator_text, R"({"found":false,"id":"","box":null})"},
      {hands_text,
       "You are Mentovo's hands: you operate the user's {os} computer to finish their goal "
       "quickly while they watch."},
      {hands_text, "ctrl+t new tab, {super_key} shortcuts are not allowed)."},
      {daily_card_text, "You are Mentovo by KARV, a friendly AI teacher."},
      {daily_card_text, "Today: 3 Excel shortcuts for your sales report"},
  };
  for (const auto& [text, sentence] : cases) {
    EXPECT_NE(text.find(sentence), std::string_view::npos) << sentence;
  }
  EXPECT_TRUE(persona_text.starts_with("You are Mentovo, an AI teacher"));
  EXPECT_TRUE(hands_text.starts_with("You are Mentovo's hands:"));
}

TEST(PromptTexts, NotesSectionsComeInTheirLayoutOrder) {
  std::size_t at = 0;
  for (std::string_view heading : {"**Summary**", "**Key points**", "**Decisions**",
                                   "**Action items**", "**Questions left open**"}) {
    const std::size_t found = notes_text.find(heading, at);
    ASSERT_NE(found, std::string_view::npos) << heading;
    at = found;
  }
}

}  // namespace
}  // namespace mentovo
