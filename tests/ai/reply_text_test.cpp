/*
 * Checks the text functions that stand between a server's reply and what the user sees, with no
 * server involved. They cover error texts by status, JSON found inside prose, the tagged parts of
 * a finished reply, and the spoken part of a reply that is still streaming. Most are plain
 * functions from input to result; SayExtractor keeps state between pushes, so the order of its
 * pieces matters. Unusable input has to come back as an empty or failed value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ai/json_from_reply.hpp"
#include "ai/reply_parts.hpp"
#include "ai/say_extractor.hpp"
#include "ai/server_errors.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

TEST(ServerErrorMessage, ShowsTheServerTextOnlyForSixStatuses) {
  struct Case {
    std::uint16_t status;
    const char* body;
    const char* expected;
  };
  // The status decides before the body does: a message is shown for 401 and 429 but not for 500. A
  // 429 without a readable message has a text of its own. The 403 row gets the general text
  // although a string stands next to the numeric message.
  const Case cases[] = {
      {429, R"({"error":{"message":"slow down"}})", "slow down"},
      {429, "<html>busy</html>", "Mentovo is busy. Try again in a moment."},
      {500, R"({"message":"boom"})", "The AI service had a problem (500). Please try again."},
      {403, R"({"error":{"message":7},"message":"no"})",
       "The AI service had a problem (403). Please try again."},
      {401, R"({"message":"bad key"})", "bad key"},
      {503, "<html><body>Bad gateway</body></html>",
       "The AI service had a problem (503). Please try again."},
      {302, "", "The AI service had a problem (302). Please try again."},
      {402, R"(["not an object"])", "The AI service had a problem (402). Please try again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server_error_message(c.status, c.body), c.expected) << c.status << " " << c.body;
  }
}

// Text around a single value is ignored, but two objects give nothing instead of the first one, so
// an ambiguous reply is not half used.
TEST(JsonFromReply, FindsOneValueInText) {
  EXPECT_EQ(json_from_reply("  [1, 2]\n"), json::array({1, 2}));
  EXPECT_EQ(json_from_reply("Here it is: {\"a\": 1} hope that helps"), json({{"a", 1}}));
  EXPECT_FALSE(json_from_reply("} then {"));
  EXPECT_FALSE(json_from_reply("no braces at all"));
  EXPECT_FALSE(json_from_reply("{\"a\":1} and {\"b\":2}"));
}

TEST(JsonFromReply, ReplyJsonErrorsNameThePlace) {
  auto bad = parse_reply_json("<html>");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("line 1, column 1"), std::string::npos) << bad.error();
  // The library starts its messages with its own exception name, which must not reach the user.
  EXPECT_EQ(bad.error().find("json.exception"), std::string::npos);
}

TEST(JsonFromReply, EveryLibraryFailureIsAFailureValue) {
  // Numbers beyond a double are out-of-range errors of the library, not
  // syntax errors; none may escape as an exception.
  const std::string digits401 = "1" + std::string(400, '0');
  // 1e400 and the 401-digit integer are the same number, beyond the largest double of about
  // 1.8e308. The last two bodies are syntax errors and must end in the same kind of failure.
  const std::string bodies[] = {
      "1e400",
      "-1e400",
      R"({"content":[{"type":"text","text":"a"}],"n":1e400})",
      "[" + digits401 + "]",
      "{\"memory\":{\"id\":" + digits401 + "}}",
      "<html>",
      "",
  };
  for (const auto& body : bodies) {
    // Starts as a failure with another text, so the check of the message start below also proves
    // that the assignment took place.
    Result<json> parsed = fail("not run");
    ASSERT_NO_THROW(parsed = parse_reply_json(body)) << body;
    ASSERT_FALSE(parsed) << body;
    EXPECT_EQ(parsed.error().rfind("The server's reply is not valid JSON (", 0), 0u) << body;
    EXPECT_LT(parsed.error().size(), 240u) << "a long number is not quoted whole";
    std::optional<json> found;
    // With words in front the whole text cannot be JSON, so the value has to be searched for
    // inside it.
    ASSERT_NO_THROW(found = json_from_reply("Here: " + body)) << body;
    EXPECT_FALSE(found) << body;
  }
}

TEST(ServerTexts, ControlAndDirectionCharactersAreNotShown) {
  struct Case {
    const char* given;
    const char* shown;
  };
  // JSON string bodies, so that every character can be written as an escape.
  const Case cases[] = {
      {R"(Key \u202Erevoked\u202C.)", "Key revoked."},
      {R"(a\u2066b\u2067c\u2068d\u2069e\u200Ef\u200Fg\u061Ch\u202Ai\u202Bj\u202Dk)", "abcdefghijk"},
      {R"(bell\u0007 esc\u001B[31m red\u0000)", "bell esc[31m red"},
      {R"(line\r\nnext\tcolumn)", R"(line\nnext\tcolumn)"},  // line feeds and tabs stay
      {R"(c1\u0085\u009B here\u007F)", "c1 here"},
      {R"(caf\u00e9 \u4f60\u597d \ud83d\ude00)", R"(caf\u00e9 \u4f60\u597d \ud83d\ude00)"},
  };
  for (const auto& c : cases) {
    const std::string given = json::parse(std::string("\"") + c.given + "\"").get<std::string>();
    const std::string shown = json::parse(std::string("\"") + c.shown + "\"").get<std::string>();
    const std::string body = json{{"error", {{"message", given}}}}.dump();
    EXPECT_EQ(server_error_message(401, body), shown) << c.given;
    EXPECT_EQ(refused_call_message(403, json{{"error", given}}.dump()), shown) << c.given;
    EXPECT_EQ(shown_server_text(given), shown) << c.given;
  }
  // Stands outside the table because a raw FF byte is not valid in JSON text. It is replaced, not
  // dropped.
  EXPECT_EQ(shown_server_text("broken \xFF byte"), "broken \xEF\xBF\xBD byte");
}

// The first complete pair wins and its text is trimmed. A closing tag ahead of the opening one
// gives no text.
TEST(ReplyParts, SayText) {
  EXPECT_EQ(say_text("x <say>  Hello there \n</say> <say>no</say>"), "Hello there");
  EXPECT_EQ(say_text("</say> oops <say>"), "");
  EXPECT_EQ(say_text("plain reply"), "");
}

// A missing </json> is tolerated, as in a reply that was cut off. With the tags in the wrong
// order, or with none, the object is still found in the text.
TEST(ReplyParts, JsonPart) {
  EXPECT_EQ(json_part(R"(<say>hi</say><json>{"mode":"answer"}</json>)"),
            json({{"mode", "answer"}}));
  EXPECT_EQ(json_part(R"(<json>{"mode":"draw"})"), json({{"mode", "draw"}}));
  EXPECT_FALSE(json_part(R"(<json>{"a":1}</json> <json>{"b":2}</json>)"));
  EXPECT_EQ(json_part(R"(</json> {"a":1} <json>)"), json({{"a", 1}}));
  EXPECT_EQ(json_part(R"({"mode":"answer"})"), json({{"mode", "answer"}}));
}

// pieces and returned run side by side: returned[i] is what push gives for pieces[i], so both need
// the same length.
struct ExtractorCase {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<std::string> returned;
  std::string said;
};

// The last six bytes, the length of "</say>", are held back because they may be the start of that
// tag. Of the 12 bytes in "abcdefghijkl" the first 12 - 6 = 6 are returned, and the closing tag
// releases the rest. A cut inside a character moves back to its start.
TEST(SayExtractor, TableOfStreams) {
  const ExtractorCase cases[] = {
      {"open tag over three pieces", {"<s", "ay", ">abc"}, {"", "", ""}, ""},
      {"hold back six bytes",
       {"<say>abcdefghijkl", "mn</say>"},
       {"abcdef", "ghijklmn"},
       "abcdefghijklmn"},
      {"short text shown at close", {"<say>hey", "!</say>"}, {"", "hey!"}, "hey!"},
      {"two-byte char at the hold-back point",
       {"<say>a\xC3\xA9"
        "bcdef"},  // n = 8-6 = 2 falls inside "é"
       {"a"},
       "a"},
      {"close before open is ignored",
       {"</say>x<say>ab", "cdefghi</say>"},
       {"", "abcdefghi"},
       "abcdefghi"},
      {"nothing after close", {"<say>hi</say>", "<say>again</say>"}, {"hi", ""}, "hi"},
      {"text before open never shown", {"thinking... <say>ok</say>"}, {"ok"}, "ok"},
  };
  for (const auto& c : cases) {
    SayExtractor x;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(x.push(c.pieces[i]), c.returned[i]) << c.name << " piece " << i;
    }
    // said() covers only what push has returned: after "<say>aébcdef" it is "a", without the bytes
    // still held.
    EXPECT_EQ(x.said(), c.said) << c.name;
  }
}

TEST(SayExtractor, LongReplyWithoutTheTagIsSearchedOnce) {
  // Each piece used to search the whole held text again: a megabyte of
  // near-tags arriving a byte at a time took many minutes.
  SayExtractor x;
  const std::string near_tag = "<sa";
  // Feeds 1048576 single bytes that cycle through "<", "s" and "a", so an opening tag seems to
  // begin again and again but never completes.
  for (std::size_t sent = 0; sent < (1u << 20); ++sent) {
    ASSERT_EQ(x.push(near_tag.substr(sent % 3, 1)), "");
  }
  // The last byte of the loop was "<", since 1048575 % 3 is 0, so the real tag follows directly on
  // a false start.
  EXPECT_EQ(x.push("<s"), "");
  // "found it" has 8 bytes and 6 are held back, which leaves "fo".
  EXPECT_EQ(x.push("ay>found it"), "fo");  // the tag split over two pieces
  EXPECT_EQ(x.push("</say>"), "und it");
  EXPECT_EQ(x.said(), "found it");
}

}  // namespace
}  // namespace mentovo
