/*
 * Sends questions through ask_task and checks both what the user is shown and what the server
 * receives. A question goes one of three ways: to the chat model, with or without a screenshot, to
 * web research, or to the agent. The number in core->request_seq decides whose output counts: once
 * it moves on, the older question may add neither events nor history. Tests about this run the
 * first question on a thread and act only after its first status or text has appeared.
 */
#include "assistant/ask/ask_task.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "ask_fixture.hpp"
#include "assistant/model_choice.hpp"
#include "brain/prompt_builders.hpp"
#include "core/settings_view.hpp"
#include "core/stop_all.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using Trace = std::vector<std::string>;

// The spoken text is split across two chunks and the JSON with the topic comes in a third, so a
// correct result depends on joining the stream. "Hello there." is what should reach the user and
// the history.
const std::vector<std::string> kHello = {
    "<say>Hello ", "there.</say>", "<json>{\"mode\":\"answer\",\"topic\":\"greeting\"}</json>"};

bool has_image(const json& body) {
  for (const auto& block : body["messages"][0]["content"]) {
    if (block["type"] == "image") return true;
  }
  return false;
}

// The question is the last content block; a screenshot or attached files stand before it.
std::string user_text(const json& body) { return body["messages"][0]["content"].back()["text"]; }
std::string system_text(const json& body) { return body["system"][0]["text"]; }
bool starts_with(const std::string& s, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  return s.rfind(prefix, 0) == 0;
}

class AskTaskTest : public testing::AskTest {
 protected:
  // Runs on the calling thread and returns when the question is finished, so tests with
  // overlapping questions start their own threads.
  void ask(const std::string& text, const std::vector<json>& files = {}) {
    ask_task(core, services, text, files);
  }
};

TEST_F(AskTaskTest, PlainQuestionLooksStreamsAndKeepsTheExchange) {
  editor_in_front();
  chat_reply(kHello);
  ask("  What is this?  ");

  // The order matters: the page is cleared, the screen is looked at, and only then does thinking
  // begin. The history further down keeps the trimmed question and the spoken text, without tags
  // or JSON.
  EXPECT_EQ(trace(), (Trace{"turn", "point", "status:Looking at your screen…", "mood:looking",
                            "brain", "mood:thinking", "status:Thinking…", "say_delta",
                            "say_done:Hello there.", "topic", "done:", "mood:idle", "status:"}));
  EXPECT_EQ(streamed_text(), "Hello there.");
  json body = only_chat_body();
  EXPECT_EQ(body["model"], kQuickModel);
  EXPECT_EQ(body["max_tokens"], 6000);
  EXPECT_EQ(body["output_config"]["effort"], "medium");
  EXPECT_TRUE(body["stream"].get<bool>());
  ASSERT_TRUE(has_image(body));
  EXPECT_NE(user_text(body).find("What is this?"), std::string::npos);
  EXPECT_NE(user_text(body).find("Editor"), std::string::npos);
  EXPECT_TRUE(starts_with(system_text(body), system_prompt({}, true, desk.words)));
  EXPECT_EQ(core->chat_history.copy(), (ChatHistory{{"What is this?", "Hello there."}}));
}

TEST_F(AskTaskTest, BlankQuestionOnlyClearsThePage) {
  // Whitespace alone counts as blank. The page is still cleared, but no mood, status or request
  // follows.
  ask(" \n\t ");
  EXPECT_EQ(trace(), (Trace{"turn", "point"}));
  EXPECT_TRUE(requests_to("/anthropic/v1/messages").empty());
}

TEST_F(AskTaskTest, WithoutAKeyNothingIsLookedAtUntilTheKeyringHasOne) {
  editor_in_front();
  chat_reply(kHello);
  // The key is checked before the look, so neither a capture nor a request may happen without one.
  core->server->set_access_key("");
  ask("What is this?");
  EXPECT_EQ(trace(), (Trace{"turn", "point",
                            "error:Mentovo has no access key yet, so it can't reach its server.",
                            "mood:idle"}));
  EXPECT_TRUE(capture->taken().empty());
  EXPECT_TRUE(requests().empty());

  // Stored by `mentovo --set-access-key` while the program runs.
  ASSERT_TRUE(desk.secrets->save("access-key", "stored-later"));
  // Drops the events of the refused question, so the checks after it see the second one alone.
  desk.events->clear();
  ask("What is this?");
  EXPECT_EQ(streamed_text(), "Hello there.");
  EXPECT_EQ(capture->taken().size(), 1u);
  EXPECT_EQ(only_chat_body()["model"], kQuickModel);
  EXPECT_EQ(core->server->access_key(), "stored-later");
}

TEST_F(AskTaskTest, PrivateWindowIsNeverCapturedAndKeepsThePenCircle) {
  // The private title is set both on the fake desktop and in the Core, so whichever is consulted
  // gives the same answer.
  windows->put(9,
               fake::FakeWindow{"Bitwarden vault of a very long title here", 30, {0, 0, 800, 600}});
  core->active_window.replace(WindowInfo{
      9, "Bitwarden vault of a very long title here", 30, "bitwarden", {0, 0, 800, 600}});
  core->pen_region.replace(PenRegion{desk.clock->now(), {10, 10, 50, 50}});
  chat_reply(kHello);
  ask("What should I do?");

  json note;
  for (const auto& e : events()) {
    if (e["type"] == "note") note = e;
  }
  // The title is cut to 40 characters, which is why "here" loses its last letter.
  EXPECT_EQ(note["text"],
            "\"Bitwarden vault of a very long title her\" looks private (banking, passwords or "
            "sign-in), so I won't look at it. I'll answer from what you tell me.");
  EXPECT_TRUE(capture->taken().empty());
  json body = only_chat_body();
  EXPECT_FALSE(has_image(body));
  // An exact match: the private window's title must not reach the model either.
  EXPECT_EQ(user_text(body), "User: What should I do?");
  EXPECT_TRUE(starts_with(system_text(body), system_prompt({}, false, desk.words)));
  // The circle is used up by a shot, and no shot was taken, so it stays for a later question.
  EXPECT_TRUE(core->pen_region.copy().has_value());
}

// A minimised window costs the question its picture but not its answer: the status explains why,
// and the exchange is still kept.
TEST_F(AskTaskTest, MinimisedWindowIsAnsweredAsText) {
  editor_in_front(true);
  chat_reply(kHello);
  ask("What is this?");

  auto t = trace();
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[3], "status:That window is minimised. Open it and ask again.");
  EXPECT_TRUE(capture->taken().empty());
  EXPECT_FALSE(has_image(only_chat_body()));
  EXPECT_EQ(core->chat_history.copy().size(), 1u);
}

// Starts a newer question at the moment of the shot.
class NewerQuestionAtCapture final : public OwnWindows {
 public:
  explicit NewerQuestionAtCapture(Core& core) : core_(core) {}

 protected:
  // Called as the shot is being prepared. Raising request_seq is enough to make the running
  // question an old one, and the empty list means there is nothing to show again afterwards.
  std::vector<std::string> hide_shown(const Rect&) override {
    ++core_.request_seq;
    return {};
  }
  void show_again(const std::vector<std::string>&) override {}

 private:
  Core& core_;
};

// Two things go wrong at once: the capture fails and the question is outdated. The second wins, so
// the trace stops at "looking" with no error, no idle mood and no request.
TEST_F(AskTaskTest, LookThatFailsAfterANewerQuestionStartedStaysSilent) {
  editor_in_front();
  capture->fail_capture("capture failed: no pixels");
  services.screen->desktop.own = std::make_shared<NewerQuestionAtCapture>(*core);
  chat_reply(kHello);
  ask("What is this?");
  EXPECT_EQ(trace(), (Trace{"turn", "point", "status:Looking at your screen…", "mood:looking"}));
  EXPECT_TRUE(requests_to("/anthropic/v1/messages").empty());
}

// No active window is set here, so the look covers the whole screen. The system prompt is then the
// one built with false, as for a question without a picture.
TEST_F(AskTaskTest, WithoutAKnownWindowTheWholeScreenIsShownButNotKept) {
  chat_reply(kHello);
  ask("What is on my screen?");
  json body = only_chat_body();
  ASSERT_TRUE(has_image(body));
  EXPECT_NE(user_text(body).find("whole screen right now"), std::string::npos);
  EXPECT_TRUE(starts_with(system_text(body), system_prompt({}, false, desk.words)));
}

TEST_F(AskTaskTest, ScreenOffNeverCaptures) {
  editor_in_front();
  core->prefs.with([](Config& c) { c.see_screen = false; });
  chat_reply(kHello);
  ask("What is this?");
  EXPECT_TRUE(capture->taken().empty());
  EXPECT_FALSE(has_image(only_chat_body()));
}

TEST_F(AskTaskTest, PenCircleIsUsedOnceInShotPixels) {
  editor_in_front();
  // The circle is in screen coordinates and 239 seconds old when the question comes, which is
  // still recent enough. Subtracting the window's corner gives (300 - 100, 250 - 50) = (200, 200);
  // the size stays 80 by 40.
  core->pen_region.replace(PenRegion{desk.clock->now(), {300, 250, 80, 40}});
  desk.clock->advance(std::chrono::seconds(239));
  chat_reply(kHello);
  ask("What is this?");
  // The shot starts at (100, 50) and is taken at full scale.
  EXPECT_NE(user_text(only_chat_body()).find("box [200,200,80,40]"), std::string::npos);
  EXPECT_FALSE(core->pen_region.copy().has_value());
}

// A request to do something reaches the agent only if the screen may be seen. With the screen off
// it becomes an ordinary chat question without an image; with the screen on but no agent, a fixed
// answer is given and the model isn't asked.
TEST_F(AskTaskTest, DoItQuestion) {
  struct Case {
    const char* what;
    bool see_screen;
    bool agent;
  };
  const Case cases[] = {{"screen on, no agent yet", true, false},
                        {"screen on, agent", true, true},
                        {"screen off", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.events->clear();
    server_->clear_requests();
    core->prefs.with([&](Config& p) { p.see_screen = c.see_screen; });
    std::vector<std::string> goals;
    // services outlives the loop pass, so the agent of an earlier case must be removed. Its lambda
    // also refers to that pass's goals, which no longer exist.
    services.run_agent = nullptr;
    if (c.agent) {
      services.run_agent = [&](const std::shared_ptr<Core>&, const std::string& goal,
                               std::uint64_t request) {
        EXPECT_EQ(request, core->request_seq.load());
        goals.push_back(goal);
      };
    }
    chat_reply(kHello);
    ask("Open the settings for me please");

    auto chats = requests_to("/anthropic/v1/messages");
    if (!c.see_screen) {
      ASSERT_EQ(chats.size(), 1u);
      EXPECT_FALSE(has_image(chats[0]["body"]));
      EXPECT_EQ(trace().back(), "status:");
      continue;
    }
    EXPECT_TRUE(chats.empty());
    if (c.agent) {
      EXPECT_EQ(goals, std::vector<std::string>{"Open the settings for me please"});
      // After the hand-over ask_task sends nothing more; moods and the end of the turn are left to
      // the agent.
      EXPECT_EQ(trace(), (Trace{"turn", "point"}));
    } else {
      EXPECT_EQ(trace(), (Trace{"turn", "point", std::string("done:") + kAgentNotYet, "mood:idle",
                                "status:"}));
    }
  }
}

TEST_F(AskTaskTest, AFaultInsideTheQuestionEndsItWithAnError) {
  services.run_agent = [](const std::shared_ptr<Core>&, const std::string&, std::uint64_t) {
    throw std::runtime_error("broken");
  };
  ask("Open the settings for me please");
  // The exception must not escape from ask_task, and its text "broken" is not shown to the user.
  EXPECT_EQ(trace(), (Trace{"turn", "point", "error:", "mood:idle"}));
}

TEST_F(AskTaskTest, ResearchQuestionGoesToTheWebWithTheWindowAsContext) {
  editor_in_front();
  script(json::array(
      {{{"path", "/research"},
        {"reply",
         {{"json",
           {{"answer", "  Rain tomorrow. "}, {"sources", {{{"url", "https://w.example"}}}}}}}}}}));
  // The leading "Search the web for" is removed, and the shorter question is what goes to the
  // server and into the history. The answer is trimmed in the same way, and the window is sent as
  // a line of text, not as a picture.
  ask("Search the web for weather in Ipoh");

  EXPECT_EQ(trace(),
            (Trace{"turn", "point", "mood:thinking", "status:Searching the web…",
                   "say_done:Rain tomorrow.", "sources", "done:", "mood:idle", "status:"}));
  auto sent = requests_to("/research");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"],
            (json{{"q", "weather in Ipoh"}, {"context", "App: code | Window: Editor"}}));
  EXPECT_TRUE(requests_to("/anthropic/v1/messages").empty());
  EXPECT_EQ(core->chat_history.copy(), (ChatHistory{{"weather in Ipoh", "Rain tomorrow."}}));
}

// Both questions would leave the chat path if they had no file. With one attached they must stay
// there, since the agent and the research request are given no files.
TEST_F(AskTaskTest, AttachedFilesKeepDoItAndResearchQuestionsWithTheModel) {
  const json file{{"kind", "text"}, {"name", "notes.txt"}, {"text", "Buy flour and sugar."}};
  services.run_agent = [](const std::shared_ptr<Core>&, const std::string&, std::uint64_t) {
    ADD_FAILURE() << "the agent started";
  };
  for (const char* question : {"Open the settings for me please", "Search the web for flour"}) {
    SCOPED_TRACE(question);
    server_->clear_requests();
    // Keeps the first pass out of the second request, whose last block is compared exactly.
    core->chat_history.replace({});
    chat_reply(kHello);
    ask(question, {file});
    json body = only_chat_body();
    const json& content = body["messages"][0]["content"];
    ASSERT_GE(content.size(), 2u);
    EXPECT_NE(content[0].dump().find("notes.txt"), std::string::npos);
    EXPECT_EQ(content.back()["text"], std::string("User: ") + question);
    EXPECT_TRUE(requests_to("/research").empty());
  }
}

TEST_F(AskTaskTest, ResearchThatEndsAfterANewerQuestionIsDropped) {
  // The 300 ms delay holds the answer back long enough for the test to raise request_seq while the
  // research is still under way.
  script(json::array(
      {{{"path", "/research"}, {"reply", {{"delay_ms", 300}, {"json", {{"answer", "Late."}}}}}}}));
  std::thread asking([&] { ask("Search the web for flour prices"); });
  wait_for_event("status");
  ++core->request_seq;
  // Counted after the number has moved on, so one more event from the old question would make the
  // totals differ.
  const std::size_t before = events().size();
  asking.join();
  EXPECT_EQ(events().size(), before);
  EXPECT_TRUE(core->chat_history.copy().empty());
}

TEST_F(AskTaskTest, ModelAndLimitsFollowTheQuestion) {
  struct Case {
    const char* question;
    bool max_smart;
    const char* model;
    int tokens;
    const char* effort;
  };
  // The first two rows differ only in max_smart: the same greeting moves from the quick model with
  // 6000 tokens to the smart one with 4500. A diagram gets the smart model without that setting,
  // and code stays on the quick one with more room.
  const Case cases[] = {
      {"Hi there", false, kQuickModel, 6000, "medium"},
      {"Hi there", true, kSmartModel, 4500, "low"},
      {"Draw a diagram of the heart", false, kSmartModel, 9000, "low"},
      {"Code: a hello world in python", false, kQuickModel, 8000, "medium"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    server_->clear_requests();
    core->prefs.with([&](Config& p) {
      p.max_smart = c.max_smart;
      p.see_screen = false;
    });
    chat_reply(kHello);
    ask(c.question);
    json body = only_chat_body();
    EXPECT_EQ(body["model"], c.model);
    EXPECT_EQ(body["max_tokens"], c.tokens);
    EXPECT_EQ(body["output_config"]["effort"], c.effort);
  }
}

TEST_F(AskTaskTest, SecondQuestionSilencesTheFirst) {
  core->prefs.with([](Config& p) { p.see_screen = false; });
  // The replies are told apart by the text of the question. With 150 ms between chunks the first
  // is still streaming when the second question starts.
  chat_reply({"<say>one ", "two ", "three ", "four ", "five ", "six</say>"}, 150, "first question");
  chat_reply({"<say>Second answer.</say>"}, 0, "second question");
  std::thread first([&] { ask("first question"); });
  wait_for_event("say_delta");
  ask("second question");
  first.join();

  auto all = events();
  // Finds the last "turn", where the second question begins. Text from the first is allowed before
  // that point and not after it.
  std::size_t second_turn = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i]["type"] == "turn") second_turn = i;
  }
  int dones = 0;
  for (std::size_t i = second_turn; i < all.size(); ++i) {
    const json& e = all[i];
    if (e["type"] == "say_delta") {
      // Chunk borders are not fixed, so any piece of the second answer is accepted; words such as
      // "two " are not part of it and would fail.
      EXPECT_NE(std::string("Second answer.").find(e["text"].get<std::string>()), std::string::npos)
          << e.dump();
    }
    if (e["type"] == "say_done") {
      EXPECT_EQ(e["text"], "Second answer.");
    }
    if (e["type"] == "done") ++dones;
    EXPECT_NE(e["type"], "error");
  }
  EXPECT_EQ(dones, 1);
  EXPECT_EQ(core->chat_history.copy(), (ChatHistory{{"second question", "Second answer."}}));
}

TEST_F(AskTaskTest, StopAllMidStreamSilencesTheQuestion) {
  core->prefs.with([](Config& p) { p.see_screen = false; });
  chat_reply({"<say>one ", "two ", "three ", "four</say>"}, 150);
  std::thread asking([&] { ask("Tell me a story"); });
  wait_for_event("say_delta");
  stop_all(*core);
  // Taken once stop_all has returned, so events it sends itself are counted. Anything beyond that
  // number would come from the stopped question.
  const std::size_t after_stop = events().size();
  asking.join();

  EXPECT_EQ(events().size(), after_stop);
  for (const auto& e : events()) EXPECT_NE(e["type"], "say_done");
  EXPECT_TRUE(core->chat_history.copy().empty());
}

TEST_F(AskTaskTest, ServerFailureMidStreamIsTheUsersMessage) {
  core->prefs.with([](Config& p) { p.see_screen = false; });
  // The stream breaks off after two chunks. The half answer may have been shown, but it must not
  // be finished with "say_done" or kept in the history.
  rules.push_back(
      {{"path", "/anthropic/v1/messages"},
       {"reply",
        {{"sse_deltas", {"<say>Half an ans", "wer and"}}, {"sse_error", "Overloaded right now"}}}});
  script(rules);
  ask("Tell me a story");

  auto t = trace();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()),
            (Trace{"error:Overloaded right now", "mood:idle"}));
  for (const auto& e : events()) EXPECT_NE(e["type"], "say_done");
  EXPECT_TRUE(core->chat_history.copy().empty());
}

TEST_F(AskTaskTest, UnreachableServerIsTheUsersMessage) {
  core->prefs.with([](Config& p) { p.see_screen = false; });
  rules.push_back(
      {{"path", "/anthropic/v1/messages"}, {"reply", {{"status", 500}, {"body", "oops"}}}});
  script(rules);
  ask("Hello");
  EXPECT_EQ(trace().back(), "mood:idle");
  // The user sees the status number in a readable sentence; the body "oops" is not passed on. The
  // entry before the last is checked because the idle mood always closes the trace here.
  EXPECT_EQ(trace()[trace().size() - 2],
            "error:The AI service had a problem (500). Please try again.");
}

TEST_F(AskTaskTest, AQuestionAfterUsageSharingIsTurnedOffSendsNoUsageReport) {
  core->prefs.with([](Config& p) { p.see_screen = false; });
  chat_reply(kHello);
  // The report is sent by a background task, so the count is right only when the tasks are idle.
  // It is a running total: staying at 1 after the second question means that no new report went
  // out.
  auto usage_reports = [this] {
    desk.runtime->tasks.wait_idle();
    return requests_to("/event").size();
  };
  ask("What is a leaf?");
  ASSERT_EQ(usage_reports(), 1u) << "sharing is on by default";

  // What the Settings view's "Share usage" switch sends.
  auto view = set_prefs(core, json{{"shareUsage", false}}, [](std::shared_ptr<Core>) {});
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ((*view)["shareUsage"], false);
  ask("What is a root?");
  // Shows that the second question did reach the model, so the missing report is due to the
  // setting and not to a question that failed.
  EXPECT_EQ(requests_to("/anthropic/v1/messages").size(), 2u);
  EXPECT_EQ(usage_reports(), 1u);
}

}  // namespace
}  // namespace mentovo
