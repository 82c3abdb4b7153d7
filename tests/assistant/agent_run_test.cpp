// The do-it agent against a scripted model on the fake desktop and clock.

#include "assistant/agent/agent_run.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "../support/fake_services.hpp"
#include "ask_fixture.hpp"
#include "assistant/agent/agent_confirm.hpp"
#include "core/stop_all.hpp"
#include "lib/shortcuts.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;

// Used both to script replies and to filter the request log, so each logged request on this path
// counts as one round of the agent.
constexpr const char* kChatPath = "/anthropic/v1/messages";

// Tests call the agent directly and it returns when the run is over, so its input, events and
// requests can be read right after. Where a run stops to ask for a confirmation, the test moves it
// to a thread of its own and answers from outside.
class AgentRunTest : public testing::AskTest {
 protected:
  // The base SetUp has to come first: it creates core and fills services.screen, which is
  // dereferenced here. Process 20 is the owner of the editor window, so naming it "code" makes the
  // two records agree. The lambda reads shown at each call, so a test can still change the list
  // later.
  void SetUp() override {
    AskTest::SetUp();
    editor_in_front();
    windows->set_process(20, "code");
    agent.screen = *services.screen;
    agent.visible_windows = [this] { return shown; };
  }

  // One reply per round, in order; the last one answers every later round.
  void model_replies(const std::vector<std::string>& texts) {
    // With two texts, the first rule gets times = 1 and is used up by round one, while the second
    // has no limit. Rules are added to those already in the array, so a test that scripts afresh
    // for each case has to empty it first.
    for (std::size_t i = 0; i < texts.size(); ++i) {
      json content = json::array({{{"type", "text"}, {"text", texts[i]}}});
      json rule{{"path", kChatPath}, {"reply", {{"json", {{"content", content}}}}}};
      if (i + 1 < texts.size()) rule["times"] = 1;
      rules.push_back(rule);
    }
    script(rules);
  }

  // Passes the current request number, which makes this run the newest one. A test that needs an
  // outdated run calls run_agent itself with a lower number.
  void run(const std::string& goal = "search for cats") {
    run_agent(core, agent, goal, core->request_seq.load());
  }

  // Filters on any event type, not just "agent": the tests also ask it for "confirm", "note" and
  // "error".
  std::vector<json> agent_events(const std::string& type) {
    std::vector<json> out;
    for (const auto& e : events()) {
      if (e["type"] == type) out.push_back(e);
    }
    return out;
  }

  std::vector<std::string> agent_states() {
    std::vector<std::string> out;
    for (const auto& e : agent_events("agent")) out.push_back(e["state"]);
    return out;
  }

  std::vector<std::string> models() {
    std::vector<std::string> out;
    for (const auto& r : requests_to(kChatPath)) out.push_back(r["body"]["model"]);
    return out;
  }

  // Rounds count from zero. Block 0 of the message is the screenshot and block 1 the text. A round
  // that was never sent gives an empty string instead of an index past the end.
  std::string round_text(std::size_t round) {
    auto sent = requests_to(kChatPath);
    if (round >= sent.size()) return "";
    return sent[round]["body"]["messages"][0]["content"][1]["text"];
  }

  // Input events with the clock's milliseconds relative to the first.
  std::vector<std::string> timed_input() {
    // entries.front() is touched inside the loop alone, so an empty log gives an empty list.
    std::vector<std::string> out;
    auto entries = desk.input->entries();
    for (const auto& e : entries) {
      out.push_back(std::to_string(e.at_ms - entries.front().at_ms) + " " + e.what);
    }
    return out;
  }

  // Polls for about five seconds (1000 times 5 ms) while the agent runs on another thread; nth
  // counts from zero. ADD_FAILURE is used because FAIL returns without a value and can't stand in
  // a function that returns a string.
  std::string wait_for_confirm_id(std::size_t nth) {
    for (int i = 0; i < 1000; ++i) {
      auto confirms = agent_events("confirm");
      if (confirms.size() > nth) return confirms[nth]["id"];
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no confirm " << nth;
    return "";
  }

  AgentServices agent;
  // What the agent hears about visible windows. An empty list means nothing is showing, while
  // nullopt means the windows could not be listed, and the two lead to different outcomes.
  std::optional<std::vector<WindowInfo>> shown = std::vector<WindowInfo>{};
};

TEST_F(AgentRunTest, ClickTypeEnterBatchActsWithItsPausesAndRemembersEachStep) {
  desk.clipboard->set("user text");
  // The box is x, y, width and height in screenshot pixels. Its centre is (100 + 200/2, 100 +
  // 40/2) = (200, 120), and adding the window's corner at (100, 50) gives the screen point (300,
  // 170).
  model_replies({
      R"({"say":"Searching","actions":[{"type":"click","box":[100,100,200,40]},)"
      R"({"type":"type","text":"cats"},{"type":"key","keys":"enter"}]})",
      R"({"say":"All done","actions":[{"type":"done"}]})",
  });
  run();

  // Click at the box centre (screen 300,170); 300 ms after it, the paste;
  // 120 ms after the paste, Enter.
  EXPECT_THAT(timed_input(),
              ElementsAre("0 move 300 170", "40 down left", "40 up left", "380 key down ctrl",
                          "380 key down v", "380 key up v", "380 key up ctrl", "800 key down enter",
                          "800 key up enter"));
  // Text is typed by pasting with Ctrl+V, which borrows the clipboard, so the user's own content
  // must be back once the run ends.
  EXPECT_EQ(desk.clipboard->text(), "user text");
  // The number in front is the round, not the action: three actions from one reply all carry "1."
  // and the same say text.
  EXPECT_THAT(round_text(1), ::testing::HasSubstr("Done so far:\n1. click  \u2014 Searching\n"
                                                  "1. type cats \u2014 Searching\n"
                                                  "1. key enter \u2014 Searching\n"));
  // One "step" is sent per accepted reply, not per action. The batch of three gives the first and
  // the "done" reply gives the second, which puts the "done" event at index 3.
  EXPECT_THAT(agent_states(), ElementsAre("start", "step", "step", "done", "end"));
  EXPECT_EQ(agent_events("agent")[1]["action"], "click");
  EXPECT_EQ(agent_events("agent")[3]["say"], "All done");
  EXPECT_FALSE(core->agent_running);
  EXPECT_EQ(models(), (std::vector<std::string>{"claude-haiku-5-5", "claude-haiku-5-5"}));

  const json body = requests_to(kChatPath)[0]["body"];
  EXPECT_EQ(body["max_tokens"], 700);
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["output_config"]["effort"], "low");
  EXPECT_EQ(body["system"][0]["text"], with_platform_words(hands_text, desk.words));
  EXPECT_EQ(body["messages"][0]["content"][0]["source"]["media_type"], "image/jpeg");
  // With no history yet, an empty line stands between the heading and the "Now" line. The
  // screenshot has the window's own size, 800x600, so box coordinates need shifting but no
  // scaling.
  EXPECT_EQ(round_text(0),
            "GOAL: search for cats\nDone so far:\n\nNow: app code, window \"Editor\", "
            "screenshot 800x600 px.\nELEMENTS:\n(none)");
}

// The "risky" flag alone triggers the question; typing and Enter run without one in the test
// above. After a No, neither the batch nor another round may follow, hence the empty input log and
// the single request.
TEST_F(AgentRunTest, RiskyBatchAsksFirstWhateverItsActionsAndNoStopsIt) {
  model_replies({R"({"say":"Sending the payment","risky":true,)"
                 R"("actions":[{"type":"type","text":"100"},{"type":"key","keys":"enter"}]})"});
  // The run blocks until the question is answered, so it needs its own thread. It is joined before
  // the logs are checked, so nothing can still be added to them.
  std::thread agent_thread([&] { run(); });
  const std::string id = wait_for_confirm_id(0);
  EXPECT_EQ(agent_events("confirm")[0]["text"], "Sending the payment");
  answer_confirm(*core, false, id);
  agent_thread.join();

  EXPECT_TRUE(desk.input->log().empty());
  EXPECT_THAT(agent_states(), ElementsAre("start", "step", "stopped", "end"));
  EXPECT_EQ(agent_events("agent")[2]["say"], "Okay, I won't do that. Stopping here.");
  EXPECT_EQ(requests_to(kChatPath).size(), 1u);
}

// Each question has its own id, and an answer counts only if it carries the id of the question now
// pending. The first Yes lets one delete through; sent again during the second question, it must
// change nothing.
TEST_F(AgentRunTest, StaleYesApprovesNothingAndOnlyTheCurrentQuestionIsAnswered) {
  model_replies(
      {R"({"say":"Deleting it","risky":true,"actions":[{"type":"key","keys":"delete"}]})",
       R"({"say":"Emptying the bin","risky":true,"actions":[{"type":"key","keys":"delete"}]})"});
  std::thread agent_thread([&] { run("clean up"); });
  const std::string first = wait_for_confirm_id(0);
  answer_confirm(*core, true, first);
  const std::string second = wait_for_confirm_id(1);
  EXPECT_NE(first, second);
  answer_confirm(*core, true, first);  // the older card's Yes
  // Gives a wrongly accepted answer time to take effect; without the pause the next check could
  // pass before the agent thread had reacted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(core->pending_confirm.with([](auto& s) { return s.has_value(); }));
  answer_confirm(*core, false, second);
  agent_thread.join();

  // One press and release of the key: the first batch ran, and the second was refused before it
  // touched the keyboard.
  EXPECT_THAT(desk.input->log(), ElementsAre("key down del", "key up del"));
  EXPECT_THAT(agent_states(), ElementsAre("start", "step", "step", "stopped", "end"));
}

// The single scripted reply answers each round, so no reply ever parses. Rounds one and two use
// the quick model, three and four the smart one, and the fourth failure in a row ends the run. No
// "step" appears because no batch was accepted.
TEST_F(AgentRunTest, ProseRepliesMoveToTheSmartModelAndTheFourthEndsTheRun) {
  model_replies({"I think you should click the button."});
  run();
  EXPECT_EQ(models(), (std::vector<std::string>{"claude-haiku-5-5", "claude-haiku-5-5",
                                                "claude-sonnet-5-5", "claude-sonnet-5-5"}));
  EXPECT_THAT(trace(), ::testing::Contains("error:I got confused by that screen. Stopping."));
  EXPECT_THAT(agent_states(), ElementsAre("start", "end"));
}

// The fourth reply is the first that parses, one short of giving up. It still comes from the smart
// model; the change back shows in the fifth request.
TEST_F(AgentRunTest, GoodBatchAfterProseBringsTheQuickModelBack) {
  model_replies({"prose", "prose", "prose", R"({"say":"","actions":[{"type":"wait"}]})",
                 R"({"say":"ok","actions":[{"type":"done"}]})"});
  run();
  EXPECT_EQ(models(),
            (std::vector<std::string>{"claude-haiku-5-5", "claude-haiku-5-5", "claude-sonnet-5-5",
                                      "claude-sonnet-5-5", "claude-haiku-5-5"}));
}

TEST_F(AgentRunTest, ThirtyRoundsWithoutDoneEndStoppedSayingSo) {
  model_replies({R"({"say":"","actions":[{"type":"wait"}]})"});
  run();
  EXPECT_EQ(requests_to(kChatPath).size(), 30u);
  auto all = events();
  // Guards the indexing from the end below, which would wrap around on a shorter list.
  ASSERT_GE(all.size(), 4u);
  // The closing order is fixed: the reason for stopping, the pointer cleared, the end of the run,
  // then the idle mood. Reaching the limit counts as a stop, so neither a note nor an error is
  // sent.
  EXPECT_EQ(all[all.size() - 4], (json{{"type", "agent"},
                                       {"state", "stopped"},
                                       {"say", "I couldn't finish this in 30 steps."}}));
  EXPECT_EQ(all[all.size() - 3], (json{{"type", "point"}, {"rect", nullptr}}));
  EXPECT_EQ(all[all.size() - 2], (json{{"type", "agent"}, {"state", "end"}}));
  EXPECT_EQ(all.back(), (json{{"type", "mood"}, {"mood", "idle"}}));
  EXPECT_TRUE(agent_events("note").empty());
  EXPECT_TRUE(agent_events("error").empty());
  // Index 29 is the thirtieth round, with 29 waits behind it. The list starts at 16, so it holds
  // the latest 14 entries (16 to 29) and drops the older ones.
  EXPECT_THAT(round_text(29), ::testing::HasSubstr("Done so far:\n16. waited\n"));
}

// An input device that presses the user's Escape while the first key of a
// batch goes down.
class EscapeOnFirstKey final : public InputSynth {
 public:
  // Passes each call on to the wrapped device, so the fake desktop's log still records the input.
  EscapeOnFirstKey(std::shared_ptr<InputSynth> inner, std::function<void()> escape)
      : inner_(std::move(inner)), escape_(std::move(escape)) {}
  void move_cursor(std::int32_t x, std::int32_t y) override { inner_->move_cursor(x, y); }
  void move_cursor_by(std::int32_t dx, std::int32_t dy) override { inner_->move_cursor_by(dx, dy); }
  void mouse_button(MouseButton b, bool down) override { inner_->mouse_button(b, down); }
  void wheel(std::int64_t n) override { inner_->wheel(n); }
  void hwheel(std::int64_t n) override { inner_->hwheel(n); }
  void key(const Key& k, bool down) override {
    inner_->key(k, down);
    // Fires after the first key release has been passed on. For ctrl+s that is the release of s,
    // while ctrl is still down. std::exchange empties escape_ before the call, so it fires once,
    // even if the callback were to cause more key events.
    if (!down && escape_) std::exchange(escape_, nullptr)();
  }

 private:
  std::shared_ptr<InputSynth> inner_;
  std::function<void()> escape_;
};

// An older run that starts and ends late must not clear the newer run's flag.
TEST_F(AgentRunTest, AnOlderRunEndingLateLeavesTheNewerRunGoing) {
  model_replies({R"({"say":"Deleting it","risky":true,"actions":[{"type":"key","keys":"delete"}]})",
                 R"({"say":"All clean","actions":[{"type":"done"}]})"});
  // run() reads 5 as its number, so the 4 passed further down marks that run as the older one.
  core->request_seq = 5;
  std::thread newer([&] { run("clean up"); });
  // Once the question is on screen, the newer run is surely in progress and waiting, so the older
  // run starts and ends wholly within it.
  const std::string id = wait_for_confirm_id(0);
  run_agent(core, agent, "an older goal", 4);
  EXPECT_TRUE(core->agent_running);
  answer_confirm(*core, true, id);
  newer.join();

  EXPECT_THAT(desk.input->log(), ElementsAre("key down del", "key up del"));
  EXPECT_FALSE(core->agent_running);
}

TEST_F(AgentRunTest, EscapeMidBatchLetsTheActionFinishAndEndsTheRun) {
  App app = desk.app();
  // The Core takes its input device from app, so the wrapper must be in place before Core::create.
  // The lambda reads core when it fires and therefore reaches the Core created below, not the one
  // from SetUp.
  app.input = std::make_shared<EscapeOnFirstKey>(desk.input, [this] {
    on_global_shortcut(*core, *testing::no_desktop_services(), parse_shortcut("escape"), true);
  });
  core = Core::create(app, {.server_base = server_->base_url(), .access_key = "k"});
  ASSERT_TRUE(desk.windows->build(WindowSpec{.label = "panel"}).ok());
  model_replies({R"({"say":"Saving","actions":[{"type":"key","keys":"ctrl+s"},)"
                 R"({"type":"type","text":"report"},{"type":"key","keys":"enter"}]})"});
  run();

  // The shortcut is finished although Escape arrives in the middle, so ctrl isn't left held down.
  // The typing and the Enter that follow in the batch are dropped.
  EXPECT_THAT(desk.input->log(),
              ElementsAre("key down ctrl", "key down s", "key up s", "key up ctrl"));
  EXPECT_THAT(agent_states(), ElementsAre("start", "step", "stopped", "end"));
  // Stopping early must still leave the panel open and Escape released.
  EXPECT_FALSE(desk.windows->window("panel")->minimised);
  EXPECT_FALSE(desk.windows->escape_held());
  EXPECT_EQ(requests_to(kChatPath).size(), 1u);
}

TEST_F(AgentRunTest, PrivateWindowAtStartIsRefusedBeforeAnythingMoves) {
  // Only the Core's record of the active window changes; the fake window 7 is still the editor.
  // The title in that record is enough for a refusal, which comes before the "start" event and
  // before the panel is minimised.
  core->active_window.replace(
      WindowInfo{7, "Maybank2u - Online Banking", 20, "firefox", {100, 50, 800, 600}});
  ASSERT_TRUE(desk.windows->build(WindowSpec{.label = "panel"}).ok());
  model_replies({R"({"say":"","actions":[{"type":"done"}]})"});
  run();
  EXPECT_THAT(trace(),
              ElementsAre("error:That window looks private (banking, passwords or sign-in), "
                          "so I won't take over there.",
                          "mood:idle"));
  EXPECT_FALSE(desk.windows->window("panel")->minimised);
  EXPECT_TRUE(requests_to(kChatPath).empty());
}

TEST_F(AgentRunTest, WithoutTheScreenNothingStarts) {
  // An AgentServices without a screen ends the request with a plain answer instead of an error,
  // and the running flag stays clear.
  run_agent(core, AgentServices{}, "open youtube", core->request_seq.load());
  EXPECT_THAT(trace(), ElementsAre(std::string("done:") + kAgentNotYet, "mood:idle", "status:"));
  EXPECT_FALSE(core->agent_running);
}

// With the editor minimised and no window in front, the agent falls back to the desktop. A listed
// private window, or a list that can't be had, keeps the request from being sent.
TEST_F(AgentRunTest, DesktopLookOnlyWhenNoVisibleWindowIsPrivate) {
  struct Case {
    const char* what;
    std::optional<std::vector<WindowInfo>> shown;
    std::string ends_with;  // empty: the desktop is looked at
  };
  const Case cases[] = {
      {"nothing private", std::vector<WindowInfo>{{9, "Notes", 30, "gedit", {0, 0, 400, 300}}}, ""},
      {"a bank behind",
       std::vector<WindowInfo>{{9, "PayPal: Log in", 30, "firefox", {0, 0, 400, 300}}},
       kAgentPrivateRound},
      {"windows cannot be listed", std::nullopt, kMinimisedText},
  };
  windows->put(3, fake::FakeWindow{"Desktop", 0, {0, 0, 1920, 1080}}, false);
  windows->set_shell(3);
  for (const Case& c : cases) {
    // Events, requests, rules and the window all carry over from the previous case. The old rule
    // has no limit, so leaving it would keep it beside the new one.
    desk.events->clear();
    server_->clear_requests();
    rules = json::array();
    shown = c.shown;
    windows->put(7, fake::FakeWindow{"Editor", 20, {100, 50, 800, 600}, WindowKind::normal, true});
    windows->set_foreground(std::nullopt);
    model_replies({R"({"say":"ok","actions":[{"type":"done"}]})"});
    run();
    EXPECT_EQ(requests_to(kChatPath).size(), c.ends_with.empty() ? 1u : 0u) << c.what;
    if (c.ends_with.empty()) {
      EXPECT_THAT(round_text(0), ::testing::HasSubstr("Now: app explorer, window \"Desktop\""))
          << c.what;
    } else if (c.ends_with == kAgentPrivateRound) {
      // Index 1 is the event right after "start", so the refusal comes in the first round, before
      // any request.
      ASSERT_GE(agent_events("agent").size(), 2u) << c.what;
      EXPECT_EQ(agent_events("agent")[1]["say"], kAgentPrivateRound) << c.what;
    } else {
      EXPECT_THAT(trace(), ::testing::Contains("error:" + c.ends_with)) << c.what;
    }
  }
}

// The file manager is in front both times and only the goal differs: playing music brings the
// note, renaming a file does not.
TEST_F(AgentRunTest, FileManagerInFrontGetsTheNoteUnlessTheGoalIsAboutFiles) {
  windows->set_process(20, "nautilus");
  core->active_window.replace(WindowInfo{7, "Home", 20, "nautilus", {100, 50, 800, 600}});
  windows->put(7, fake::FakeWindow{"Home", 20, {100, 50, 800, 600}});
  model_replies({R"({"say":"ok","actions":[{"type":"done"}]})"});
  run("open youtube and play lofi");
  EXPECT_THAT(round_text(0),
              ::testing::HasSubstr("Done so far:\n\nNOTE: this File Explorer window"));
  // Makes round_text(0) read the second run. The scripted reply needs no renewal, since a single
  // reply has no limit on its uses.
  server_->clear_requests();
  run("rename the report file");
  EXPECT_THAT(round_text(0), ::testing::Not(::testing::HasSubstr("NOTE:")));
}

}  // namespace
}  // namespace mentovo
