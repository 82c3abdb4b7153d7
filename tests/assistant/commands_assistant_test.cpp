/*
 * Sends the assistant commands through a real dispatcher and checks both the reply and what the
 * command set going. The dispatcher knows just the assistant commands and manages the core built
 * by the ask fixture. A call waits for the runtime's tasks to go idle, so events, history and
 * server requests can be read straight after it. The cases cover a question that is answered,
 * arguments that are turned down before anything starts, and the ping and memory requests.
 */
#include <gtest/gtest.h>

#include "../support/fake_services.hpp"
#include "ai/ping.hpp"
#include "ask_fixture.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class AssistantCommandsTest : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    dispatcher.manage(core);
  }

  // The reply, once the command and the jobs it started have finished.
  CommandReply call(const std::string& name, json args) {
    // The callback may run on another thread, hence the lock. Replies are collected in a list so
    // that a missing or doubled reply shows up as a wrong count.
    std::vector<CommandReply> got;
    std::mutex m;
    dispatch(dispatcher, {name, std::move(args), "panel"}, [&](CommandReply r) {
      std::lock_guard<std::mutex> g(m);
      got.push_back(std::move(r));
    });
    desk.runtime->tasks.wait_idle();
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? CommandReply(fail("no reply")) : got.front();
  }

  static CommandTable assistant_table() {
    CommandTable table;
    add_assistant_commands(table);
    return table;
  }

  Dispatcher dispatcher{assistant_table(), testing::no_desktop_services()};
};

TEST_F(AssistantCommandsTest, AskStartsTheQuestionAndRepliesNull) {
  core->prefs.with([](Config& c) { c.see_screen = false; });
  chat_reply({"<say>Hi!</say>"});
  auto reply = call("ask", {{"text", "Hello"}, {"files", nullptr}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, nullptr);
  wait_for_event("done");
  auto t = trace();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), "turn");
  EXPECT_NE(std::find(t.begin(), t.end(), "say_done:Hi!"), t.end());
  EXPECT_EQ(core->chat_history.copy(), (ChatHistory{{"Hello", "Hi!"}}));
}

TEST_F(AssistantCommandsTest, BadArgumentsStartNothing) {
  // The first set lacks the text, and the second gives files as a string where a list or null is
  // expected.
  for (json args : {json{{"files", json::array()}}, json{{"text", "Hi"}, {"files", "a.txt"}}}) {
    EXPECT_FALSE(call("ask", args).ok()) << args.dump();
  }
  EXPECT_TRUE(events().empty());
  // The counter is still 0, so no question was even numbered.
  EXPECT_EQ(core->request_seq.load(), 0u);
}

TEST_F(AssistantCommandsTest, WarmUpPingsOnceAndMemoryGoesToTheServer) {
  // The ping spacing is kept by the Core's server client.
  EXPECT_EQ(*call("warm_up", json::object()), nullptr);
  // This second ping comes too soon after the first, so it replies null as well but sends nothing.
  EXPECT_EQ(*call("warm_up", json::object()), nullptr);
  EXPECT_EQ(requests_to("/status").size(), 1u);

  script(json::array({{{"path", "/memory"}, {"reply", {{"json", {{"items", json::array()}}}}}}}));
  auto reply = call("memory", {{"body", {{"action", "get"}}}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, (json{{"items", json::array()}}));
  EXPECT_EQ(requests_to("/memory").back()["body"], (json{{"action", "get"}}));
}

}  // namespace
}  // namespace mentovo
