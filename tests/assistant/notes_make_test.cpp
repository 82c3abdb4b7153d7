#include "assistant/ask/notes_make.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/standin_core.hpp"
#include "core/core.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class NotesMakeTest : public StandinCoreTest {
 protected:
  std::vector<json> chat_requests() { return requests_to("/anthropic/v1/messages"); }
};

TEST_F(NotesMakeTest, TooLittleSpeechSendsNothing) {
  // With the spaces this is 45 characters long, but only the 39 that remain after trimming count.
  auto notes = notes_make(*core, "   " + std::string(39, 'a') + "   ");
  ASSERT_FALSE(notes.ok());
  EXPECT_EQ(notes.error(), kNotEnoughSpeech);
  EXPECT_TRUE(chat_requests().empty());
}

TEST_F(NotesMakeTest, SendsTheCutTranscriptAndPassesTheReplyOn) {
  script(json::array(
      {{{"path", "/anthropic/v1/messages"},
        {"reply",
         {{"status", 200},
          {"json", {{"content", {{{"type", "text"}, {"text", "**Summary**\nShort."}}}}}}}}}}));
  std::string transcript(150000, 'w');
  auto notes = notes_make(*core, transcript);
  ASSERT_TRUE(notes.ok()) << notes.error();
  EXPECT_EQ(*notes, "**Summary**\nShort.");
  auto sent = chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const json& body = sent[0]["body"];
  EXPECT_EQ(body["model"], "claude-haiku-5-5");
  EXPECT_EQ(body["max_tokens"], 3000);
  // A run of 120000 letters is found but one of 120001 is not, which pins the cut to exactly
  // 120000 of the 150000.
  EXPECT_EQ(body.dump().find(std::string(120001, 'w')), std::string::npos);
  EXPECT_NE(body.dump().find(std::string(120000, 'w')), std::string::npos);
}

TEST_F(NotesMakeTest, ServerFailureIsTheUsersMessage) {
  script(json::array(
      {{{"path", "/anthropic/v1/messages"}, {"reply", {{"status", 500}, {"body", "oops"}}}}}));
  // Fifty letters are enough to get past the length check, so the error comes from the server. Its
  // body text must not show up in the message.
  auto notes = notes_make(*core, std::string(50, 'a'));
  ASSERT_FALSE(notes.ok());
  EXPECT_EQ(notes.error(), "The AI service had a problem (500). Please try again.");
}

}  // namespace
}  // namespace mentovo
