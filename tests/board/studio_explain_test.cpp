// What the studio's explain and handwriting calls send, which pictures they
// refuse before asking, and what they keep of the model's reply.

#include "board/studio_explain.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/standin_core.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kMessages = "/anthropic/v1/messages";
// Both prefixes are prepended to bare base64 text, and the size limits below count only what
// follows them.
const std::string kJpeg = "data:image/jpeg;base64,";
const std::string kPng = "data:image/png;base64,";

// The base64 text of a PNG header declaring w x h.
std::string png_header(std::uint32_t w, std::uint32_t h) {
  // The eight signature bytes, then the length 13 and the name of the IHDR chunk, which holds the
  // picture's size.
  std::vector<std::uint8_t> b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  for (std::uint32_t v : {w, h}) {
    // PNG stores numbers with the highest byte first, so 640 becomes 0, 0, 2, 128.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  }
  // Bit depth 8, colour type 6 and three zero settings complete the 13 bytes. Checksum and pixels
  // are left out, because only the size is read from it.
  b.insert(b.end(), {8, 6, 0, 0, 0});
  return base64_encode(b);
}

// One text block in the shape of a messages reply. The text may be JSON, prose around JSON or no
// JSON at all, which is what the tests vary.
json replying(const std::string& text) {
  return json::array({{{"path", kMessages},
                       {"reply",
                        {{"status", 200},
                         {"json",
                          {{"content", json::array({{{"type", "text"}, {"text", text}}})},
                           {"stop_reason", "end_turn"}}}}}}});
}

class StudioExplain : public StandinCoreTest {
 protected:
  void SetUp() override {
    StandinCoreTest::SetUp();
    // Usage sharing is switched on so that the explain call has a usage event to send, which the
    // first test counts.
    core->prefs.with([](Config& c) { c.share_usage = true; });
    // The default answer for tests that don't script their own. Its empty model name is deliberate
    // input: it has to come out as null.
    script(replying(R"({"say":"A triangle.","title":"Shapes","steps":[],"model":""})"));
  }
  std::size_t asked() { return requests_to(kMessages).size(); }
  json body(std::size_t i = 0) { return requests_to(kMessages).at(i)["body"]; }
  std::string user_text(std::size_t i = 0) {
    // The picture is the first content block and the text the second.
    return body(i)["messages"][0]["content"][1]["text"].get<std::string>();
  }
};

TEST_F(StudioExplain, SendsThePictureAndTheQuestion) {
  const std::string data = png_header(640, 360);
  // The spaces around the question are trimmed before it goes into the prompt.
  auto reply = studio_explain(*core, kPng + data, "  why 90 degrees?  ");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, json({{"say", "A triangle."},
                          {"title", "Shapes"},
                          {"steps", json::array()},
                          {"model", nullptr}}));
  ASSERT_EQ(asked(), 1u);
  const json sent = body();
  EXPECT_EQ(sent["model"], "claude-sonnet-5-5");
  EXPECT_EQ(sent["max_tokens"], 5000);
  EXPECT_NE(sent.dump().find("\"low\""), std::string::npos) << "effort low";
  EXPECT_NE(sent["system"].dump().find("Mentovo Studio"), std::string::npos);
  const json image = sent["messages"][0]["content"][0];
  EXPECT_EQ(image,
            json({{"type", "image"},
                  {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", data}}}}));
  // The size is read from the PNG header, so the model knows the space its drawing coordinates
  // refer to.
  EXPECT_EQ(user_text(),
            "Picture: 640x360 px of the user's whiteboard.\nThe user asks: why 90 degrees?");
  auto usage = events();
  ASSERT_EQ(usage.size(), 1u);
  EXPECT_NE(usage[0].dump().find("explain"), std::string::npos);
}

// A JPEG without a readable header is not refused; the size falls back to 1000 by 700. A question
// of blanks counts as none, and one of 700 characters is cut to 600. The picture limit is
// 2,800,000 base64 characters, prefix not counted, and one more is refused.
TEST_F(StudioExplain, PicturesAndQuestionsAtTheirLimits) {
  struct Case {
    const char* what;
    std::string image;
    std::string question;
    const char* error;  // nullptr: asked, with this user text
    std::string text;
  } cases[] = {
      {"a JPEG whose header cannot be read", kJpeg + "AAAA", "", nullptr,
       "Picture: 1000x700 px of the user's whiteboard.\nExplain what is here."},
      {"a blank question", kPng + png_header(2, 3), " \t ", nullptr,
       "Picture: 2x3 px of the user's whiteboard.\nExplain what is here."},
      {"a long question", kJpeg + "AAAA", std::string(700, 'q'), nullptr,
       "Picture: 1000x700 px of the user's whiteboard.\nThe user asks: " + std::string(600, 'q')},
      {"base64 at the limit", kJpeg + std::string(2'800'000, 'A'), "", nullptr,
       "Picture: 1000x700 px of the user's whiteboard.\nExplain what is here."},
      {"base64 past the limit", kJpeg + std::string(2'800'001, 'A'), "",
       "That area is too big. Select a smaller part.", ""},
      {"a GIF", "data:image/gif;base64,R0lGOD", "", "That picture couldn't be read.", ""},
      {"no data URL", "iVBORw0KGgo=", "", "That picture couldn't be read.", ""},
  };
  for (const auto& c : cases) {
    server_->clear_requests();
    auto reply = studio_explain(*core, c.image, c.question);
    if (c.error) {
      ASSERT_FALSE(reply) << c.what;
      EXPECT_EQ(reply.error(), c.error) << c.what;
      // A refused picture must not cost a model request.
      EXPECT_EQ(asked(), 0u) << c.what;
      continue;
    }
    ASSERT_TRUE(reply) << c.what << ": " << reply.error();
    ASSERT_EQ(asked(), 1u) << c.what;
    EXPECT_EQ(user_text(), c.text) << c.what;
  }
}

// Fields of the wrong type fall back one by one instead of failing the whole reply: say becomes
// empty text, steps an empty list and a blank model null. The title is the exception and passes
// unchanged, even as the number 7. Of twenty steps the first sixteen stay.
TEST(StudioExplanation, KeepsWhatThePageCanUse) {
  json twenty = json::array();
  for (int i = 0; i < 20; ++i)
    twenty.push_back({{"say", std::to_string(i)}, {"shapes", json::array()}});
  struct Case {
    const char* what;
    json reply;
    json expected;
  } cases[] = {
      {"20 steps keep 16",
       {{"say", "s"}, {"steps", twenty}},
       {{"say", "s"},
        {"title", nullptr},
        {"steps", json(std::vector<json>(twenty.begin(), twenty.begin() + 16))},
        {"model", nullptr}}},
      {"steps that are not a list",
       {{"steps", "none"}, {"title", 7}},
       {{"say", ""}, {"title", 7}, {"steps", json::array()}, {"model", nullptr}}},
      {"a blank model",
       {{"model", "   "}, {"say", 3}},
       {{"say", ""}, {"title", nullptr}, {"steps", json::array()}, {"model", nullptr}}},
      {"a model name",
       {{"model", "jet engine"}},
       {{"say", ""}, {"title", nullptr}, {"steps", json::array()}, {"model", "jet engine"}}},
      {"not an object",
       json::array({1}),
       {{"say", ""}, {"title", nullptr}, {"steps", json::array()}, {"model", nullptr}}},
  };
  for (const auto& c : cases) EXPECT_EQ(studio_explanation(c.reply), c.expected) << c.what;
}

// If the model answers in plain prose, that text is spoken instead of being lost. It is cut to 600
// characters and comes without steps.
TEST_F(StudioExplain, AReplyWithoutJsonIsSaid) {
  script(replying(std::string(700, 'w')));
  auto reply = studio_explain(*core, kJpeg + "AAAA", "");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["say"], std::string(600, 'w'));
  EXPECT_EQ((*reply)["steps"], json::array());
}

TEST_F(StudioExplain, AFailedRequestRepliesItsMessage) {
  script(
      json::array({{{"path", kMessages},
                    {"reply", {{"status", 500}, {"json", {{"error", {{"message", "Busy"}}}}}}}}}));
  auto reply = studio_explain(*core, kJpeg + "AAAA", "");
  ASSERT_FALSE(reply);
  // The wording isn't fixed here; what matters is that the page has some text to show.
  EXPECT_FALSE(reply.error().empty());
}

TEST_F(StudioExplain, HandwritingSendsThePngWithTheReadingRules) {
  // In a raw string the \n stays two characters, which the JSON parser turns into a line break.
  // The word in front of the object has to be skipped.
  script(replying(R"(Sure: {"isText": true, "text": "x^2 + 1\nok"})"));
  auto reading = read_handwriting(*core, kPng + "iVBORw0KGgo=");
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(*reading, json({{"isText", true}, {"text", "x^2 + 1\nok"}}));
  const json sent = body();
  // Handwriting uses a different model from explain, with a small token limit and no effort
  // setting in the request.
  EXPECT_EQ(sent["model"], "claude-haiku-5-5");
  EXPECT_EQ(sent["max_tokens"], 400);
  EXPECT_EQ(sent.dump().find("\"effort\""), std::string::npos) << "no effort";
  EXPECT_NE(sent["system"].dump().find("You read handwriting on a whiteboard."), std::string::npos);
  EXPECT_EQ(sent["messages"][0]["content"][0]["source"]["media_type"], "image/png");
  EXPECT_EQ(sent["messages"][0]["content"][0]["source"]["data"], "iVBORw0KGgo=");
  EXPECT_EQ(sent["messages"][0]["content"][1], json({{"type", "text"}, {"text", "Read this."}}));
}

// The prefix is 22 characters long, so 21 leave the comma off and are refused. The prefix alone
// passes with empty data, which shows that the PNG content itself isn't checked. The limit is
// 2,500,000 base64 characters after the prefix.
TEST_F(StudioExplain, HandwritingPicturesAtTheirLimits) {
  struct Case {
    const char* what;
    std::string image;
    const char* error;
  } cases[] = {
      {"a JPEG", kJpeg + "AAAA", "Not a picture."},
      {"the prefix alone", kPng, nullptr},
      {"21 characters", kPng.substr(0, 21), "Not a picture."},
      {"base64 at the limit", kPng + std::string(2'500'000, 'A'), nullptr},
      {"base64 past the limit", kPng + std::string(2'500'001, 'A'),
       "That writing is too big to read at once."},
  };
  for (const auto& c : cases) {
    server_->clear_requests();
    auto reading = read_handwriting(*core, c.image);
    if (c.error) {
      ASSERT_FALSE(reading) << c.what;
      EXPECT_EQ(reading.error(), c.error) << c.what;
      EXPECT_EQ(asked(), 0u) << c.what;
    } else {
      // The server still gives SetUp's explain reply, which has no isText or text. The reading
      // succeeds all the same, because missing fields are not an error.
      EXPECT_TRUE(reading) << c.what << ": " << reading.error();
      EXPECT_EQ(asked(), 1u) << c.what;
    }
  }
}

// isText holds only for a real JSON true together with text that isn't blank; the string "true"
// counts as false, though its text is kept. The bell character is dropped while the line break
// stays, outer spaces are trimmed, and 450 characters are cut to 400.
TEST(HandwritingReading, KeepsOnlyReadableText) {
  struct Case {
    const char* what;
    std::string reply;
    json expected;
  } cases[] = {
      {"blank text is no text",
       R"({"isText": true, "text": "  "})",
       {{"isText", false}, {"text", ""}}},
      {"a drawing",
       R"({"isText": false, "text": "circle"})",
       {{"isText", false}, {"text", "circle"}}},
      {"no JSON", "I can't tell.", {{"isText", false}, {"text", ""}}},
      {"isText as text",
       R"({"isText": "true", "text": "hi"})",
       {{"isText", false}, {"text", "hi"}}},
      {"controls dropped, lines kept",
       "{\"isText\": true, \"text\": \" a\\u0007b\\nc \"}",
       {{"isText", true}, {"text", "ab\nc"}}},
      {"cut to 400",
       R"({"isText": true, "text": ")" + std::string(450, 'z') + R"("})",
       {{"isText", true}, {"text", std::string(400, 'z')}}},
  };
  for (const auto& c : cases) EXPECT_EQ(handwriting_reading(c.reply), c.expected) << c.what;
}

}  // namespace
}  // namespace mentovo
