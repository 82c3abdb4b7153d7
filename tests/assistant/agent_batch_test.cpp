// One batch of the agent's actions on the fake desktop, without a model.

#include "assistant/agent/agent_batch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "../support/offline_core.hpp"
#include "assistant/agent/agent_confirm.hpp"
#include "assistant/agent/agent_keys.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_app_launcher.hpp"
#include "platform/fake/fake_opener.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Holds the state of one agent run and the fakes it acts on. A test calls batch() with the model's
// reply as JSON, then reads run, the input log and the event log. Replies that lead to a question
// go through batch_answering(), because the batch blocks until an answer or the timeout.
class AgentBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App app = desk.app();
    // The test keeps its own pointers to the opener and the launcher so that it can read
    // afterwards what was opened.
    app.opener = opener;
    app.launcher = launcher;
    core = Core::create(app, {.server_base = "https://127.0.0.1:9", .access_key = ""});
    // Batches belong to a live run. The pen mode test further down clears this flag to stand for a
    // run that has ended.
    core->agent_running = true;
    services.screen.desktop = Desktop{windows, nullptr, nullptr};
    // An unanswered question gives up after two seconds, so a broken test fails and does not hang.
    services.confirm_timeout = std::chrono::milliseconds(2000);
    // The round number starts each line of run.done, which is where the "2. " in the expected
    // texts comes from.
    run.round = 2;
    run.window = WindowInfo{7, "Shop", 20, "firefox", {0, 0, 800, 600}};
    // The window and the screenshot have the same size and origin, so picture and screen
    // coordinates are equal. The middle is 400, 300, where the scroll test expects the pointer.
    run.look.rect = {0, 0, 800, 600};
    run.look.shot.width = 800;
    run.look.shot.height = 600;
    // The names are picked for the risk check: "Place order" and "Postcode" make a click ask
    // first, "Order placed" and "Search" do not.
    run.look.elements = {
        {"e0", "Place order", "Button", "", 100, 100, 80, 20},
        {"e1", "Order placed", "Text", "", 100, 200, 80, 20},
        {"e2", "Postcode", "Edit", "", 100, 300, 80, 20},
        {"e3", "Search", "Edit", "", 100, 400, 80, 20},
    };
  }

  void batch(const std::string& reply_json) {
    run.reply = read_agent_reply(json::parse(reply_json));
    // Clears what the previous batch left, so a test can run several in a row. run.done and the
    // event log are not cleared here and keep growing.
    run.stop = false;
    run.had_failure = false;
    run_agent_batch(*core, services, run);
  }

  // Runs the batch on a thread and answers its first question.
  std::string batch_answering(const std::string& reply_json, bool ok) {
    // The batch waits inside its question, so it needs a thread of its own while this one looks
    // for the question and answers it.
    std::thread t([&] { batch(reply_json); });
    std::string question;
    // Looks up to 1000 times with 5 ms between, about five seconds. If no question turns up, the
    // result is an empty string and the caller's comparison fails.
    for (int i = 0; i < 1000 && question.empty(); ++i) {
      // Any confirm event in the log is taken as the question, so a test that asks more than once
      // has to clear the events first.
      for (const auto& e : desk.events->qev()) {
        if (e["type"] == "confirm") question = e["text"];
      }
      if (question.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    answer_confirm(*core, ok, std::nullopt);
    // After the join the batch has finished, and the caller can read run and the logs without a
    // race.
    t.join();
    return question;
  }

  std::vector<std::string> notes() {
    std::vector<std::string> out;
    for (const auto& e : desk.events->qev()) {
      if (e["type"] == "note") out.push_back(e["text"]);
    }
    return out;
  }

  // Looks at the log once without waiting, so it belongs after batch() has returned.
  bool asked() {
    for (const auto& e : desk.events->qev()) {
      if (e["type"] == "confirm") return true;
    }
    return false;
  }

  fake::FakeDesktop desk;
  std::shared_ptr<fake::FakeOpener> opener = std::make_shared<fake::FakeOpener>();
  std::shared_ptr<fake::FakeAppLauncher> launcher = std::make_shared<fake::FakeAppLauncher>();
  std::shared_ptr<fake::FakeDesktopWindows> windows = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<Core> core;
  AgentServices services;
  AgentRun run;
};

TEST_F(AgentBatchTest, RiskyControlNamesAskFirst) {
  struct Case {
    const char* id;
    bool asks;
  };
  // "Postcode" asks because a risky word at the start of a name is enough, while "Order placed"
  // holds "place" only inside a later word.
  const Case cases[] = {{"e0", true}, {"e1", false}, {"e2", true}, {"e3", false}};
  for (const Case& c : cases) {
    desk.events->clear();
    desk.input->clear();
    const std::string reply =
        std::string(R"({"say":"","actions":[{"type":"click","id":")") + c.id + R"("}]})";
    if (c.asks) {
      const std::string question = batch_answering(reply, true);
      // The question shows the name in lower case, although the element is called "Place order".
      EXPECT_EQ(question, c.id == std::string("e0") ? "Can I press \"place order\"?"
                                                    : "Can I press \"postcode\"?");
    } else {
      batch(reply);
      EXPECT_FALSE(asked()) << c.id;
    }
    // A confirmed click sends the same three inputs as one that needed no question.
    EXPECT_EQ(desk.input->log().size(), 3u) << c.id;  // move, down, up
  }
}

TEST_F(AgentBatchTest, WhichActionsABatchCarriesOut) {
  struct Case {
    const char* what;
    const char* actions;
    std::vector<std::string> done;
  };
  // A finished action leaves "round. action — say" in run.done and a failed one leaves "FAILED"
  // with the reason. In the first case e3's position comes from the look taken before the key, so
  // the click is left out and only the key is listed. A failed action also ends its batch: after
  // the key without keys, "x" is not typed.
  const Case cases[] = {
      {"a click after a key waits for the next look",
       R"([{"type":"key","keys":"ctrl+l"},{"type":"click","id":"e3"}])",
       {"2. key ctrl+l \u2014 hi"}},
      {"a click after typing goes ahead",
       R"([{"type":"type","text":"abc"},{"type":"click","id":"e3"}])",
       {"2. type abc \u2014 hi", "2. click search \u2014 hi"}},
      {"a wait, then a failed key ends it",
       R"([{"type":"wait"},{"type":"key"},{"type":"type","text":"x"}])",
       {"2. waited", "2. FAILED key: no keys"}},
      {"no Super-key shortcuts",
       R"([{"type":"key","keys":"win+r"}])",
       {"2. FAILED key: unknown key win"}},
      {"a card number is never typed",
       R"([{"type":"type","text":"4111 1111 1111 1111"}])",
       {"2. FAILED type: I won't type passwords or card numbers."}},
      {"a click with nothing to click",
       R"([{"type":"click","id":"e99"}])",
       {"2. FAILED click: I couldn't find where to click."}},
      {"an unknown type",
       R"([{"type":"hover"}])",
       {"2. FAILED hover: I couldn't find where to click."}},
      {"a site opens alone",
       R"([{"type":"open","target":"youtube"},{"type":"key","keys":"enter"}])",
       {"2. opened https://www.youtube.com/"}},
  };
  for (const Case& c : cases) {
    run.done.clear();
    batch(std::string(R"({"say":"hi","actions":)") + c.actions + "}");
    EXPECT_EQ(std::vector<std::string>(run.done.begin(), run.done.end()), c.done) << c.what;
    // A failure ends the batch but not the run, which can go on to another round.
    EXPECT_FALSE(run.stop) << c.what;
  }
  // The events were not cleared between cases, so this lists the reasons of all five failures in
  // table order.
  EXPECT_THAT(notes(),
              ElementsAre("no keys", "unknown key win", "I won't type passwords or card numbers.",
                          "I couldn't find where to click.", "I couldn't find where to click."));
  // The refusal has to come before the text is put anywhere, the clipboard included.
  EXPECT_THAT(desk.clipboard->writes(), ::testing::Not(::testing::Contains("4111 1111 1111 1111")));
}

TEST_F(AgentBatchTest, ScrollNotchesAreWholeAndHeldToTwenty) {
  struct Case {
    const char* amount;
    std::string wheel;
  };
  // Null, a string and numbers outside the 64-bit range count as no usable amount and give 3. A
  // whole number that fits is held to the limit, so 100000000000 gives 20. The value
  // -18446744073709551615 would become 1 if it were cut to 64 bits, and the expected 3 rules that
  // out.
  const Case cases[] = {{"-2", "wheel -2"},
                        {"2.5", "wheel 3"},
                        {"null", "wheel 3"},
                        {"\"4\"", "wheel 3"},
                        {"100000000000", "wheel 20"},
                        {"-18446744073709551615", "wheel 3"},
                        {"20000000000000000000", "wheel 3"}};
  for (const Case& c : cases) {
    desk.input->clear();
    batch(std::string(R"({"say":"","actions":[{"type":"scroll","amount":)") + c.amount + "}]}");
    // With no element named, the pointer goes to the middle of the 800 by 600 window before the
    // wheel turns.
    EXPECT_THAT(desk.input->log(), ElementsAre("move 400 300", c.wheel)) << c.amount;
  }
  desk.input->clear();
  // Zero is a real amount and does not become 3: the pointer moves but no wheel event follows.
  batch(R"({"say":"","actions":[{"type":"scroll","amount":0}]})");
  EXPECT_THAT(desk.input->log(), ElementsAre("move 400 300"));
}

TEST_F(AgentBatchTest, RefusedOrUnansweredQuestionStopsTheRun) {
  // The reply's own "risky" flag makes the batch ask, even for a plain Enter, and its "say" text
  // serves as the question.
  EXPECT_EQ(
      batch_answering(
          R"({"say":"Paying now","risky":true,"actions":[{"type":"key","keys":"enter"}]})", false),
      "Paying now");
  EXPECT_TRUE(run.stop);
  EXPECT_THAT(desk.input->log(), IsEmpty());

  // Nobody answers this time. After 10 ms the silence counts as a no, so the site is not opened.
  services.confirm_timeout = std::chrono::milliseconds(10);
  run.stop = false;
  batch(R"({"say":"","risky":true,"actions":[{"type":"open","target":"youtube"}]})");
  EXPECT_TRUE(run.stop);
  EXPECT_THAT(opener->opened(), IsEmpty());
  int stopped = 0;
  for (const auto& e : desk.events->qev()) {
    if (e["type"] == "agent" && e["state"] == "stopped") {
      EXPECT_EQ(e["say"], "Okay, I won't do that. Stopping here.");
      ++stopped;
    }
  }
  // The log still holds the first batch's event, so the refusal and the timeout together make two.
  EXPECT_EQ(stopped, 2);
}

TEST_F(AgentBatchTest, AskAndDoneEndTheRunWithTheirText) {
  // An ask ends the batch as well as the run: the key "a" behind it is never pressed, as the empty
  // input log at the end shows.
  batch(
      R"({"say":"Need you","actions":[{"type":"ask","question":"Which account?"},{"type":"key","keys":"a"}]})");
  EXPECT_TRUE(run.stop);
  batch(R"({"say":"Finished","actions":[{"type":"done"}]})");
  EXPECT_TRUE(run.stop);
  std::vector<json> agent;
  for (const auto& e : desk.events->qev()) {
    if (e["type"] == "agent") agent.push_back(e);
  }
  ASSERT_EQ(agent.size(), 2u);
  // The question takes the place of the "say" text, so "Need you" does not appear. A done action
  // has no text of its own and uses "say".
  EXPECT_EQ(agent[0], (json{{"type", "agent"}, {"state", "ask"}, {"say", "Which account?"}}));
  EXPECT_EQ(agent[1], (json{{"type", "agent"}, {"state", "done"}, {"say", "Finished"}}));
  EXPECT_THAT(desk.input->log(), IsEmpty());
}

}  // namespace
}  // namespace mentovo

namespace mentovo {
namespace {

// Our own Escape would otherwise hit the global grab and stop the run.
TEST_F(AgentBatchTest, EscapeTheAgentPressesGoesToTheApplication) {
  desk.windows->claim_escape(true);
  // Cleared after the claim, so that the log holds only what the batch does to the grab.
  desk.windows->clear_log();
  // No real main loop runs in the test, so this thread runs the work queued for the main thread.
  // It stops at the first call that ran something, or after 200 tries, roughly 400 ms.
  std::thread pump([&] {
    for (int i = 0; i < 200 && desk.main_thread->run_pending() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  batch(R"({"say":"","actions":[{"type":"key","keys":"esc"}]})");
  pump.join();
  EXPECT_THAT(desk.windows->log(), ElementsAre("escape off", "escape on"));
  EXPECT_THAT(desk.input->log(), ElementsAre("key down esc", "key up esc"));
  // The agent's own Escape must not count as the user stopping the run.
  EXPECT_TRUE(core->agent_running);
}

// The run was stopped while the key went out; pen mode still needs Escape.
TEST_F(AgentBatchTest, EscapeGrabComesBackForPenModeAfterTheRunStopped) {
  // With the run over, pen mode is the only reason left to take Escape back.
  core->pen_mode = true;
  core->agent_running = false;
  desk.windows->claim_escape(true);
  std::thread pump([&] {
    for (int i = 0; i < 200 && desk.main_thread->run_pending() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // Called directly, without a batch around it, so the result depends on the key step and the two
  // flags set above.
  EXPECT_TRUE(agent_press_keys(*core, "esc"));
  pump.join();
  EXPECT_TRUE(desk.windows->escape_held());
}

}  // namespace
}  // namespace mentovo

namespace mentovo {
namespace {

TEST(AgentReplyShape, ActionsAreTheFirstFourOrTheLoneAction) {
  struct Case {
    const char* reply;
    std::size_t actions;
  };
  // A fifth action is cut off, so the "done" in the first case is lost. The single "action" is
  // used when the list is empty, and values of the wrong kind give no actions where a crash or a
  // guess would be worse.
  const Case cases[] = {
      {R"({"actions":[{"type":"wait"},{"type":"wait"},{"type":"wait"},{"type":"wait"},{"type":"done"}]})",
       4},
      {R"({"action":{"type":"click","id":"e1"}})", 1},
      {R"({"actions":[],"action":{"type":"done"}})", 1},
      {R"({"actions":"click","action":"click"})", 0},
      {R"(["not", "an", "object"])", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_agent_reply(json::parse(c.reply)).actions.size(), c.actions) << c.reply;
  }
  // Fields of the wrong type are not converted: 5 gives an empty text and "yes" does not count as
  // true. A type that is not a string reads as "done", so a malformed action ends the run and
  // presses nothing.
  AgentReply r = read_agent_reply(json::parse(R"({"say":5,"risky":"yes","actions":[{"type":7}]})"));
  EXPECT_EQ(r.say, "");
  EXPECT_FALSE(r.risky);
  EXPECT_EQ(action_type(r.actions[0]), "done");
}

}  // namespace
}  // namespace mentovo
