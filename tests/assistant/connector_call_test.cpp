// A question whose answer calls a connector tool, against the stand-in
// server and a real MCP server over stdio.

#include "assistant/ask/connector_call.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "ai/http_client.hpp"
#include "ask_fixture.hpp"
#include "assistant/agent/agent_confirm.hpp"
#include "assistant/ask/ask_task.hpp"
#include "lib/connector_hooks.hpp"
#include "mcp/connector_hub.hpp"
#include "mcp/connector_refresh.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The tool name joins the server, named "Every" in SetUp, and its tool echo with a dot.
const std::vector<std::string> kToolReply = {
    "<say>Let me check.</say>",
    R"(<json>{"mode":"tool","tool":"every.echo","args":{"message":"hi"}}</json>)"};

// Each test starts with a real stdio server connected and two scripted replies: one that asks for
// the tool, and one for the follow-up request that turns the tool's result into speech. The
// follow-up is recognised by the words "returned:" in its body.
class ConnectorCallTest : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    // The spoken answer is asked for without streaming.
    rules.push_back(
        {{"path", "/anthropic/v1/messages"},
         {"match", {{"body_contains", "returned:"}}},
         {"reply",
          {{"status", 200},
           {"json", {{"content", {{{"type", "text"}, {"text", " You said hi. "}}}}}}}}});
    chat_reply(kToolReply);
    McpServer server;
    server.name = "Every";
    server.kind = "stdio";
    server.command = std::string(MENTOVO_MCP_SERVERS) + "/mcp-server-everything";
    server.args = {"stdio"};
    server.enabled = true;
    core->prefs.with([&](Config& c) { c.mcp = {server}; });
    json status = refresh_connectors(*core, *hub);
    // Stops the setup with the status text if the server did not start, since every question below
    // depends on the tool being listed.
    ASSERT_TRUE(status[0]["ok"].get<bool>()) << status.dump();
    add_connector_hooks(services, hub);
  }

  // ask_task does not return while a confirm card is open, so it runs on its own thread and the
  // test answers the card meanwhile. std::launch::async is needed: a deferred call would not start
  // until get(), and no card would ever come.
  std::future<void> ask_later(const std::string& question) {
    return std::async(std::launch::async,
                      [this, question] { ask_task(core, services, question, {}); });
  }

  // Answers the question that holds `fragment` with a call of every.echo.
  void tool_reply_for(const std::string& fragment, const json& args) {
    json call{{"mode", "tool"}, {"tool", "every.echo"}};
    // Null leaves the key out of the call entirely, which is different from sending an empty
    // object.
    if (!args.is_null()) call["args"] = args;
    json rule{
        {"path", "/anthropic/v1/messages"},
        {"match", {{"body_contains", fragment}}},
        {"reply", {{"sse_deltas", {"<say>Sure.</say>", "<json>" + call.dump() + "</json>"}}}}};
    // The follow-up request repeats the question, so it matches this rule's fragment as well.
    // Keeping the spoken answer's rule at index 0 lets it take that request.
    rules.insert(rules.begin() + 1, rule);  // after the spoken answer's rule
    script(rules);
  }

  // The n-th confirm event, once it has come.
  json confirm_event(std::size_t n) {
    // Polls because the event comes from another thread. n counts from 0 over all confirm events
    // so far, so a second question's card is number 1. On a timeout the test is marked failed and
    // an empty object is returned, from which callers read empty strings.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<json> confirms;
      for (const auto& e : events()) {
        if (e["type"] == "confirm") confirms.push_back(e);
      }
      if (confirms.size() > n) return confirms[n];
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "no confirm event";
    return json::object();
  }

  // Returns the id that answer_confirm needs, after checking the card's text. A card short enough
  // to show everything has no "whole" field.
  std::string confirm_id(std::size_t n) {
    json card = confirm_event(n);
    EXPECT_EQ(card.value("text", ""),
              R"(Can I use the connector every.echo? It will send: {"message":"hi"})");
    EXPECT_FALSE(card.contains("whole")) << "nothing was cut";
    return card.value("id", "");
  }

  std::size_t count(const std::string& entry) {
    auto t = trace();
    return static_cast<std::size_t>(std::count(t.begin(), t.end(), entry));
  }

  std::shared_ptr<ConnectorHub> hub = std::make_shared<ConnectorHub>(HttpClient::create());
};

TEST_F(ConnectorCallTest, YesCallsTheToolAndSpeaksFromItsResult) {
  auto asked = ask_later("Echo hi for me");
  // confirm_id is an argument, so it is evaluated first and the answer is not given before the
  // card exists.
  answer_confirm(*core, true, confirm_id(0));
  asked.get();

  EXPECT_EQ(count("status:Using every.echo…"), 1u);
  EXPECT_EQ(count("say_done:You said hi."), 1u);
  auto sent = requests_to("/anthropic/v1/messages");
  // One request for the question and one for the spoken answer.
  ASSERT_EQ(sent.size(), 2u);
  std::string spoken = sent[1]["body"]["messages"][0]["content"][0]["text"];
  // rfind with position 0 is a prefix test: the tool's output has to follow these two lines.
  EXPECT_EQ(spoken.rfind("User asked: Echo hi for me\nConnector every.echo returned:\n", 0), 0u);
  EXPECT_NE(spoken.find("hi"), std::string::npos);
  EXPECT_EQ(sent[1]["body"]["model"], "claude-haiku-5-5");
  // The turn leaves two entries under the same question, first what was said before the call, then
  // the answer made from the result.
  EXPECT_EQ(core->chat_history.copy(),
            (ChatHistory{{"Echo hi for me", "Let me check."}, {"Echo hi for me", "You said hi."}}));
}

TEST_F(ConnectorCallTest, NoCallsNothing) {
  auto asked = ask_later("Echo hi for me");
  answer_confirm(*core, false, confirm_id(0));
  asked.get();
  EXPECT_EQ(count("done:Okay, I didn't use it."), 1u);
  EXPECT_EQ(count("status:Using every.echo…"), 0u);
  EXPECT_EQ(requests_to("/anthropic/v1/messages").size(), 1u);
}

// The second question replaces the first while its card is open. A yes carrying the older id must
// not count for the newer card, which is then answered with no.
TEST_F(ConnectorCallTest, ConsentForAnOlderQuestionApprovesNothing) {
  auto first = ask_later("Echo hi for me");
  std::string older = confirm_id(0);
  auto second = ask_later("Echo hi again");
  std::string newer = confirm_id(1);
  first.get();  // replaced: it ends without a word
  answer_confirm(*core, true, older);
  answer_confirm(*core, false, newer);
  second.get();
  EXPECT_EQ(count("status:Using every.echo…"), 0u);
  EXPECT_EQ(count("done:Okay, I didn't use it."), 1u);
}

TEST_F(ConnectorCallTest, PermissionDecidesBeforeAsking) {
  core->prefs.with([](Config& c) { c.mcp_perms["every.echo"] = "allow"; });
  // With "allow" no card is shown. Waiting on get() directly works because nothing is left for the
  // user to answer.
  ask_later("Echo hi for me").get();
  EXPECT_EQ(count("status:Using every.echo…"), 1u);
  EXPECT_EQ(count("say_done:You said hi."), 1u);

  core->prefs.with([](Config& c) { c.mcp_perms["every.echo"] = "deny"; });
  ask_later("Echo hi for me").get();
  EXPECT_EQ(count("done:You've blocked every.echo in Settings › Connectors, so I won't use it."),
            1u);

  // The permission is still "deny" here, yet the reply is that the connector isn't available, so a
  // missing tool is noticed before its permission is looked at.
  core->prefs.with([](Config& c) { c.mcp.clear(); });
  refresh_connectors(*core, *hub);
  ask_later("Echo hi for me").get();
  EXPECT_EQ(count("done:That connector isn't available right now. Check Settings › Connectors."),
            1u);
}

TEST_F(ConnectorCallTest, ACutCardIsMarkedAndOffersAllThatIsSent) {
  // Past the card's cut: what the user could not see, and a character that
  // would turn the shown text around.
  const std::string message = std::string(150, 'm') + "\u202E" + "ALSO DELETE EVERYTHING";
  tool_reply_for("Echo a long note", json{{"message", message}});
  auto asked = ask_later("Echo a long note");
  json card = confirm_event(0);
  const std::string question = "Can I use the connector every.echo? It will send: ";
  const std::string whole =
      question + R"({"message":")" + std::string(150, 'm') + R"(\u202eALSO DELETE EVERYTHING"})";
  EXPECT_EQ(card.value("whole", ""), whole);
  EXPECT_EQ(card.value("text", ""), question + whole.substr(question.size(), 160) + "…");
  answer_confirm(*core, true, card.value("id", ""));
  asked.get();
  auto sent = requests_to("/anthropic/v1/messages");
  ASSERT_EQ(sent.size(), 2u);
  std::string spoken = sent[1]["body"]["messages"][0]["content"][0]["text"];
  EXPECT_NE(spoken.find(message), std::string::npos) << "the tool got what the card offered";
}

TEST_F(ConnectorCallTest, MissingArgumentsShowTheEmptyObjectThatIsSent) {
  // The model's call has no args at all. The card shows {} because that is what would go to the
  // tool.
  tool_reply_for("Echo nothing", nullptr);
  auto asked = ask_later("Echo nothing");
  json card = confirm_event(0);
  EXPECT_EQ(card.value("text", ""), "Can I use the connector every.echo? It will send: {}");
  answer_confirm(*core, false, card.value("id", ""));
  asked.get();
}

// Items without text, like the image, are skipped and leave no blank line. A result with no
// content gives an empty string.
TEST(ConnectorResultText, JoinsTextItems) {
  json result{{"content", json::array({{{"type", "text"}, {"text", "a"}},
                                       {{"type", "image"}},
                                       {{"type", "text"}, {"text", "b"}}})}};
  EXPECT_EQ(connector_result_text(result), "a\nb");
  EXPECT_EQ(connector_result_text(json::object()), "");
}

}  // namespace
}  // namespace mentovo
