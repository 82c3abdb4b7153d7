// What the Create, bot and helper commands send to the server, and what they
// make of its replies.

#include <gtest/gtest.h>

#include <set>

#include "../support/deep_json.hpp"
#include "../support/standin_core.hpp"
#include "create/content_requests.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class ContentRequests : public StandinCoreTest {
 protected:
  void SetUp() override {
    StandinCoreTest::SetUp();
    // Usage events are sent only with sharing on, and some tests count them.
    core->prefs.with([](Config& c) { c.share_usage = true; });
  }
  // One script entry: a successful messages reply with a single text block, the part the callers
  // read their answer from.
  json chat_reply(const std::string& text) {
    return {{"path", "/anthropic/v1/messages"},
            {"reply",
             {{"status", 200},
              {"json",
               {{"content", json::array({{{"type", "text"}, {"text", text}}})},
                {"stop_reason", "end_turn"}}}}}};
  }
  json only_message() {
    auto sent = requests_to("/anthropic/v1/messages");
    // A fatal assertion cannot be used in a function that returns a value, so the count is only
    // expected, and an empty list gives null instead of being indexed.
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? json() : sent[0]["body"];
  }
  static std::string user_text(const json& body) {
    return body["messages"][0]["content"][0]["text"].get<std::string>();
  }
  static std::string system_text(const json& body) {
    return body["system"][0]["text"].get<std::string>();
  }
};

TEST_F(ContentRequests, CreateContentAsksForTheKindsShape) {
  script(json::array({chat_reply("{\"title\":\"x\"}")}));
  // The prompt holds 4999 letters and two tabs. Cleaning comes before the cut to 4000: the other
  // way round, the tabs would use up two places and only 3998 letters would be sent.
  std::string prompt = "\t" + std::string(5'000, 'w');
  prompt[100] = '\t';
  auto reply = create_content(*core, "pptx", prompt);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "{\"title\":\"x\"}");
  json body = only_message();
  EXPECT_EQ(body["model"], "claude-haiku-5-5");
  EXPECT_EQ(body["max_tokens"], 6000);
  EXPECT_EQ(user_text(body), "Make this: " + std::string(4'000, 'w'));
  EXPECT_NE(system_text(body).find("Reply with ONE JSON object only"), std::string::npos);
  EXPECT_NE(system_text(body).find("gave them.\n\nJSON shape: {\"title\":\"deck title\""),
            std::string::npos)
      << "one blank line between the base and the shape";
  EXPECT_EQ(events().size(), 1u);
}

TEST_F(ContentRequests, RefusalsSendNothing) {
  // Kinds are matched with their exact case. The texts are measured after trimming, so "ab"
  // between blanks is too short, and control characters alone count as nothing.
  EXPECT_EQ(create_content(*core, "PPTX", "eight slides").error(), "Pick what to make first.");
  EXPECT_EQ(create_content(*core, "docx", "\t ab \n\n").error(),
            "Say a little more about what you want to make.");
  EXPECT_EQ(create_media(*core, {"Image", "a cat", {}, {}}).error(), "Pick image or video.");
  EXPECT_EQ(create_media(*core, {"image", "\x01\x02 \t", {}, {}}).error(),
            "Describe what you want to make.");
  EXPECT_EQ(helper_run(*core, "ideas", "ab").error(), "Tell the helper what to do.");
  EXPECT_EQ(bot_reply(*core, "sys", json::array({{{"who", "user"}, {"text", "  "}}})).error(),
            "Say something to the bot first.");
  EXPECT_TRUE(requests().empty());
}

TEST_F(ContentRequests, MediaSecondsAreClamped) {
  script(json::array(
      {{{"path", "/create/*"}, {"reply", {{"status", 200}, {"json", {{"image", "data:"}}}}}}}));
  // Seconds are held between 3 and 10, so 0 becomes 3 and 60 becomes 10, while an unset value
  // becomes 5. An unset orientation is sent as false.
  struct Case {
    std::optional<double> seconds;
    int sent;
  } cases[] = {{0, 3}, {1, 3}, {3, 3}, {4, 4}, {60, 10}, {std::nullopt, 5}};
  for (const auto& c : cases) {
    // Without this, requests from earlier rows would break the count of one below.
    server_->clear_requests();
    auto reply = create_media(*core, {"video", "a volcano", c.seconds, std::nullopt});
    ASSERT_TRUE(reply) << reply.error();
    auto sent = requests_to("/create/video");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["body"],
              (json{{"prompt", "a volcano"}, {"seconds", c.sent}, {"vertical", false}}));
  }
}

TEST_F(ContentRequests, MediaReplies) {
  const std::string deep = testing::nested_arrays();
  struct Case {
    json reply;
    bool ok;
    json value;
    // Only status 200 is a success; even 201 fails. A 200 whose body is not JSON, or is nested too
    // deeply, still succeeds with an empty object. For a 429 the server's own message is used when
    // the body can be read, and a general one otherwise.
    std::string error;
  } cases[] = {
      {{{"status", 200}, {"json", {{"image", "data:image/jpeg;base64,AA=="}, {"n", 1}}}},
       true,
       {{"image", "data:image/jpeg;base64,AA=="}, {"n", 1}},
       ""},
      {{{"status", 200}, {"body", "not json"}}, true, json::object(), ""},
      {{{"status", 200}, {"body", R"({"image":)" + deep + "}"}}, true, json::object(), ""},
      {{{"status", 429}, {"body", R"({"error":"Slow down","x":)" + deep + "}"}},
       false,
       {},
       "Mentovo is busy. Try again in a moment."},
      {{{"status", 429}, {"json", {{"error", "Slow down"}}}}, false, {}, "Slow down"},
      {{{"status", 429}, {"body", ""}}, false, {}, "Mentovo is busy. Try again in a moment."},
      {{{"status", 201}, {"json", {{"image", "x"}}}}, false, {}, ""},
  };
  for (const auto& c : cases) {
    script(json::array({{{"path", "/create/image"}, {"reply", c.reply}}}));
    auto got = create_media(*core, {"image", "a cat", std::nullopt, true});
    EXPECT_EQ(bool(got), c.ok) << c.reply.dump();
    if (c.ok && got) {
      EXPECT_EQ(*got, c.value);
    } else if (!c.ok && !got && !c.error.empty()) {
      // The 201 row leaves its error empty, so for that row only the failure is checked, not the
      // wording.
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST_F(ContentRequests, BotRepliesSeeTheLastTwentyFourLines) {
  script(json::array({chat_reply("You: You: Hi there")}));
  json history = json::array();
  for (int i = 0; i < 26; ++i)
    history.push_back({{"who", "Ada"}, {"text", "m" + std::to_string(i)}});
  history.push_back({{"who", "user"}, {"text", " hello "}});
  history.push_back({{"who", "Ada"}, {"text", "mine"}, {"mine", true}});
  history.push_back({{"text", "anon"}});
  // This entry is no message, but it still takes a place in the window. The history has 30
  // entries, so the last 24 start at m6; if it were dropped before counting, they would start at
  // m5.
  history.push_back(42);
  core->prefs.with([](Config& c) { c.max_smart = true; });
  auto reply = bot_reply(*core, std::string(7'000, 's'), history);
  ASSERT_TRUE(reply) << reply.error();
  // The model may copy the transcript's "You:" label, even twice, and every copy is removed from
  // the front.
  EXPECT_EQ((*reply)["text"], "Hi there");
  json body = only_message();
  // max_smart, set above, selects this model; the other tests run without it and get the smaller
  // one.
  EXPECT_EQ(body["model"], "claude-sonnet-5-5");
  EXPECT_EQ(body["max_tokens"], 2500);
  EXPECT_EQ(system_text(body).size(), 6'000u);
  const std::string text = user_text(body);
  EXPECT_TRUE(text.starts_with("The conversation so far:\n\n@Ada: m6\n\n")) << text;
  EXPECT_EQ(text.find("m5\n"), std::string::npos);
  // The "mine" flag outranks the name, so Ada's own line reads "You", and a line without a name is
  // given to "@someone".
  EXPECT_NE(text.find("User: hello\n\nYou: mine\n\n@someone: anon\n\nWrite YOUR next message now"),
            std::string::npos)
      << text;
}

TEST_F(ContentRequests, HelpersByKind) {
  script(json::array(
      {chat_reply("  ten ideas  "),
       {{"path", "/research"}, {"reply", {{"status", 200}, {"json", {{"answer", " found "}}}}}}}));
  auto ideas = helper_run(*core, "ideas", "bakery posts");
  ASSERT_TRUE(ideas) << ideas.error();
  EXPECT_EQ((*ideas)["text"], "ten ideas");
  json body = only_message();
  EXPECT_EQ(body["model"], "claude-haiku-5-5");
  EXPECT_EQ(body["max_tokens"], 4000);
  EXPECT_TRUE(system_text(body).starts_with("You are a Mentovo background helper"));

  auto research = helper_run(*core, "research", "best laptops");
  ASSERT_TRUE(research) << research.error();
  // Research goes to its own endpoint instead of the messages one. The answer is trimmed, and
  // sources the reply does not have come back as null.
  EXPECT_EQ(*research, (json{{"text", "found"}, {"sources", nullptr}}));
  EXPECT_EQ(requests_to("/research")[0]["body"], (json{{"q", "best laptops"}, {"context", ""}}));

  EXPECT_EQ(helper_run(*core, "Ideas", "bakery posts").error(), "Pick what the helper should do.");
  // Events can arrive in another order than they were sent, so the topics are compared without
  // regard to order but with duplicates counted.
  std::multiset<std::string> topics;
  for (const json& e : events()) topics.insert(e["topic"].get<std::string>());
  // The unknown kind was counted before it was refused.
  EXPECT_EQ(topics, (std::multiset<std::string>{"ideas", "research", "Ideas"}));
}

}  // namespace
}  // namespace mentovo
