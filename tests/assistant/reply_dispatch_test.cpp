/*
 * Feeds complete model replies to the dispatcher and checks what it does with each part: the
 * spoken text, the history, remembered facts, a code file and the mode that decides how the turn
 * ends. Most results are read from the order of the events sent. The optional service hooks are
 * left unset in some tests and replaced by recording lambdas in others, because an unset hook ends
 * the turn with a notice while a set one takes the turn over. A separate test covers the parsing
 * of guide steps.
 */
#include "assistant/ask/reply_dispatch.hpp"

#include <gtest/gtest.h>

#include "ask_fixture.hpp"
#include "assistant/ask/drawing_reply.hpp"
#include "assistant/guide/guide_steps.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using Trace = std::vector<std::string>;

// Builds the reply format the dispatcher reads: the spoken part first, then the decision as JSON,
// each in its own tags.
std::string tagged(const std::string& say, const json& decision) {
  return "<say>" + say + "</say><json>" + decision.dump() + "</json>";
}

// The window handle 7 and the title Editor are checked again later, to show that the guide keeps
// the window the question was asked about.
ScreenLook a_look() {
  ScreenLook look;
  look.shot.jpeg = "/9j/AAAA";
  look.shot.x = 100;
  look.shot.y = 50;
  look.shot.scale = 0.5;
  look.window = WindowInfo{7, "Editor", 20, "code", {100, 50, 800, 600}};
  look.rect = look.window.rect;
  return look;
}

class ReplyDispatchTest : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    // Equals the request number that dispatch uses, so the reply counts as belonging to the newest
    // question. A higher value here would make it stale.
    core->request_seq = 5;
  }

  // Dispatches a reply to a question asked with or without a screenshot.
  void dispatch(const std::string& reply, bool with_look = false, std::string said = "") {
    ReplyContext c;
    c.reply = reply;
    c.said = std::move(said);
    c.question = "How do I do this?";
    c.request = 5;
    c.model = "claude-haiku-5-5";
    // Without a look the context holds no screenshot, and modes that need one fall back to a plain
    // ending.
    if (with_look) c.look = a_look();
    dispatch_reply(core, services, c);
  }

  // The trace after say_done.
  Trace ending() {
    Trace t = trace();
    auto at = std::find_if(t.begin(), t.end(),
                           [](const std::string& e) { return e.rfind("say_done", 0) == 0; });
    // Without a say_done event the whole trace is returned, so a comparison fails with everything
    // that happened in view.
    return at == t.end() ? t : Trace(at + 1, t.end());
  }

  // Gives the latest event of the type, or JSON null if there was none; a test uses that null to
  // show that no card was sent.
  json last(const std::string& type) {
    json found;
    for (const auto& e : events()) {
      if (e["type"] == type) found = e;
    }
    return found;
  }
};

// The usual close of a turn, in this order: the done text, the idle mood, then an empty status.
Trace done_with(const std::string& text) { return {"done:" + text, "mood:idle", "status:"}; }

// Covers the decisions that finish the turn without a hook. An incomplete decision, such as a
// guide without steps or a tool without a name, ends quietly with an empty done text, while a
// usable one whose hook is not set ends with its notice.
TEST_F(ReplyDispatchTest, ModesThatEndHere) {
  struct Case {
    const char* what;
    json decision;
    bool look;
    Trace expected;
  };
  const Case cases[] = {
      {"answer with topic",
       {{"mode", "answer"}, {"topic", "Excel"}},
       false,
       {"topic", "done:", "mood:idle", "status:"}},
      {"unknown mode", {{"mode", "sing"}}, false, done_with("")},
      {"lesson without topic",
       {{"mode", "lesson"}},
       false,
       {"lesson", "done:", "mood:idle", "status:"}},
      {"agent without a screenshot",
       {{"mode", "agent"}, {"topic", "Fix it"}},
       false,
       {"topic", "done:", "mood:idle", "status:"}},
      {"agent not there yet", {{"mode", "agent"}}, true, done_with(kAgentNotYet)},
      {"guide without steps", {{"mode", "guide"}, {"steps", json::array()}}, true, done_with("")},
      {"guide not there yet",
       {{"mode", "guide"}, {"steps", {{{"say", "Click Save"}}}}},
       true,
       done_with(kGuideNotYet)},
      {"tool without a tool", {{"mode", "tool"}, {"tool", ""}}, false, done_with("")},
      {"tool without connectors",
       {{"mode", "tool"}, {"tool", "files.read"}},
       false,
       done_with(kConnectorUnavailable)},
      {"draw without a scene", {{"mode", "draw"}}, false, done_with("")},
      {"episode not there yet",
       {{"mode", "draw"}, {"scene", {{"canvas", "episode"}, {"chapters", {{{"title", "One"}}}}}}},
       false,
       done_with(kEpisodeNotYet)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.events->clear();
    dispatch(tagged("Sure.", c.decision), c.look);
    EXPECT_EQ(ending(), c.expected);
    // A lesson without a topic takes the user's question as its topic.
    if (c.decision["mode"] == "lesson") {
      EXPECT_EQ(last("lesson")["topic"], "How do I do this?");
    }
  }
}

// Text already streamed is what the user has seen, so it is kept even if the closing tag never
// came. Spaces around it are trimmed in either case.
TEST_F(ReplyDispatchTest, SayTextPrefersWhatWasStreamed) {
  struct Case {
    const char* reply;
    const char* said;
    const char* shown;
  };
  const Case cases[] = {
      {"no tags and no json", "", ""},
      {"<say> Whole </say>", "", "Whole"},
      {"<say>Streamed but never closed", "  Streamed but never closed ",
       "Streamed but never closed"},
  };
  for (const Case& c : cases) {
    desk.events->clear();
    dispatch(c.reply, false, c.said);
    EXPECT_EQ(trace(), (Trace{std::string("say_done:") + c.shown, "done:", "mood:idle", "status:"}))
        << c.reply;
  }
}

// The question is cut to 200 characters and the answer to 300. The limit counts characters, not
// bytes: 299 letters and one é make 300 characters but 301 bytes in UTF-8, and a byte limit would
// split the é.
TEST_F(ReplyDispatchTest, HistoryKeepsCutTexts) {
  ReplyContext c;
  c.question = std::string(250, 'q') + "é";
  c.reply = "<say>" + std::string(299, 'a') + "éé</say>";
  c.request = 5;
  dispatch_reply(core, services, c);
  EXPECT_EQ(core->chat_history.copy(),
            (ChatHistory{{std::string(200, 'q'), std::string(299, 'a') + "é"}}));
}

TEST_F(ReplyDispatchTest, RememberPassesOnlyStrings) {
  // The number 5 in the list is skipped without spoiling the string beside it.
  dispatch(tagged("Noted.", {{"remember", {"Runs a small bakery in Ipoh", 5}}}));
  auto memory = core->prefs.with([](const Config& c) { return c.memory; });
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_NE(memory[0].find("Runs a small bakery in Ipoh"), std::string::npos);
}

// Follows a code file through four situations: no hook to write it, a normal write, a long file
// with a denied fragment, and a name the hook refuses.
TEST_F(ReplyDispatchTest, CodeFile) {
  json decision{{"code", {{"file", "hello.py"}, {"lang", "python"}, {"content", "print(1)"}}}};
  dispatch(tagged("Here.", decision));
  EXPECT_EQ(last("note")["text"], kCodeFileNotYet);
  // The missing hook only adds a note; the turn still runs to its usual close.
  EXPECT_EQ(ending().back(), "status:");

  std::vector<std::string> written;
  services.write_sandbox_file = [&](Core&, const std::string& name,
                                    const std::string& content) -> Result<std::string> {
    written.push_back(name + ":" + std::to_string(content.size()));
    if (name == "bad/name") return fail("Only simple file names like hello.py are allowed.");
    return "/home/u/Documents/Mentovo Sandbox/" + name;
  };
  services.find_denied_fragment = [](std::string_view content) -> std::optional<std::string> {
    if (content.find("rm -rf") != std::string_view::npos) return "rm -rf";
    return std::nullopt;
  };
  desk.events->clear();
  dispatch(tagged("Here.", decision));
  EXPECT_EQ(last("code"), (json{{"type", "code"},
                                {"file", "hello.py"},
                                {"lang", "python"},
                                {"content", "print(1)"},
                                {"warn", nullptr}}));

  desk.events->clear();
  // The text is 9 + 25000 = 25009 characters long. The card shows the first 20000, but the file is
  // written in full, and the denied fragment adds a warning without stopping the write.
  std::string big = "# rm -rf\n" + std::string(25000, 'x');
  dispatch(tagged("Here.", {{"code", {{"file", "big.sh"}, {"content", big}}}}));
  json card = last("code");
  EXPECT_EQ(card["content"].get<std::string>().size(), 20000u);
  EXPECT_EQ(card["lang"], "");
  EXPECT_EQ(card["warn"], "This code contains \"rm -rf\", so Mentovo won't run it.");
  EXPECT_EQ(written.back(), "big.sh:" + std::to_string(big.size()));

  desk.events->clear();
  dispatch(tagged("Here.", {{"code", {{"file", "bad/name"}, {"content", "x"}}}}));
  // The hook's own error text becomes the note, and no card may appear for a file that was not
  // written.
  EXPECT_EQ(last("note")["text"], "Only simple file names like hello.py are allowed.");
  EXPECT_TRUE(last("code").is_null());
}

TEST_F(ReplyDispatchTest, GuideStartsWithTheFirstTargetLocated) {
  std::vector<std::size_t> shown;
  services.locate_target = [](Core&, const GuideStep& step, const ScreenLook& look, bool zoom) {
    // The first target is looked up with the second look allowed.
    EXPECT_TRUE(zoom);
    EXPECT_EQ(look.window.title, "Editor");
    return std::optional<PointTarget>(PointTarget{{1, 2, 3, 4}, "element", step.id, step.label});
  };
  services.run_guide_step = [&](const std::shared_ptr<Core>&, std::size_t index,
                                std::uint64_t request) {
    EXPECT_EQ(request, 5u);
    shown.push_back(index);
  };
  json steps = json::array();
  for (int i = 0; i < 10; ++i)
    steps.push_back({{"say", "Step " + std::to_string(i)}, {"id", "e1"}});
  // This step has no say text. Ten steps go in and seven are kept, so the list is both filtered
  // and cut in length.
  steps[2] = {{"kind", "type"}};
  dispatch(tagged("Let me show you.", {{"mode", "guide"}, {"steps", steps}}), true);

  // The dispatcher shows step 0 only; the later ones are not its business.
  EXPECT_EQ(shown, std::vector<std::size_t>{0});
  GuideState guide = core->guide.copy();
  EXPECT_EQ(guide.steps.size(), 7u);
  EXPECT_TRUE(guide.running);
  EXPECT_EQ(core->guide_work.rings(), 1u);  // the guide's watch wakes
  ASSERT_TRUE(guide.first_target.has_value());
  EXPECT_EQ(guide.first_target->how, "element");
  ASSERT_TRUE(guide.window.has_value());
  // Comes from the look that went with the question, so the guide is tied to that window.
  EXPECT_EQ(guide.window->handle, 7u);
}

TEST_F(ReplyDispatchTest, GuideGoesSilentWhenANewerQuestionStartsWhileLocating) {
  bool ran = false;
  services.locate_target = [&](Core&, const GuideStep&, const ScreenLook&, bool) {
    // Plays a new question arriving during the lookup: the counter goes from 5 to 6 while this
    // reply still carries 5. The dispatcher has to compare again after locating, not just at the
    // start.
    ++core->request_seq;
    return std::optional<PointTarget>();
  };
  services.run_guide_step = [&](const std::shared_ptr<Core>&, std::size_t, std::uint64_t) {
    ran = true;
  };
  dispatch(tagged("Let me show you.", {{"mode", "guide"}, {"steps", {{{"say", "Click"}}}}}), true);
  EXPECT_FALSE(ran);
  // Not even the idle mood or the empty status may follow, since they would overwrite what the
  // newer question shows.
  EXPECT_TRUE(ending().empty());
  EXPECT_FALSE(core->guide.copy().running);
}

// Without a topic the agent's goal is the question itself, and a tool decision without arguments
// passes JSON null on.
TEST_F(ReplyDispatchTest, AgentAndConnectorHooksTakeOver) {
  std::vector<std::string> calls;
  services.run_agent = [&](const std::shared_ptr<Core>&, const std::string& goal, std::uint64_t) {
    calls.push_back("agent:" + goal);
  };
  services.call_connector_tool = [&](const std::shared_ptr<Core>&, const std::string&,
                                     const std::string& tool, const json& args, std::uint64_t) {
    calls.push_back("tool:" + tool + ":" + args.dump());
  };
  dispatch(tagged("On it.", {{"mode", "agent"}}), true);
  dispatch(tagged("On it.", {{"mode", "agent"}, {"topic", "Rename the file"}}), true);
  dispatch(tagged("On it.", {{"mode", "tool"}, {"tool", "files.read"}}));
  EXPECT_EQ(calls, (std::vector<std::string>{"agent:How do I do this?", "agent:Rename the file",
                                             "tool:files.read:null"}));
  // A hook that takes the turn also takes over its ending, so a done event from the dispatcher
  // would close it too early.
  for (const auto& e : events()) EXPECT_NE(e["type"], "done");
}

// A badly formed field is dropped on its own and the step stays. The kind 3 is no string and
// becomes click, an empty id counts as none, and a box is refused if it is 1 wide, has three
// numbers or holds a string.
TEST(GuideSteps, ReadsOnlyWellFormedParts) {
  json steps = {{{"say", "a"}, {"kind", 3}, {"label", "Save"}, {"id", ""}, {"box", {1, 2, 3, 4}}},
                {{"say", "b"}, {"id", "e4"}, {"box", {1, 2, 1, 4}}},
                {{"say", "c"}, {"box", {1, 2, 3}}},
                {{"say", "d"}, {"box", {1, "2", 3, 4}}}};
  auto parsed = parse_guide_steps(steps);
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(parsed[0].kind, "click");
  EXPECT_EQ(parsed[0].label, "Save");
  EXPECT_FALSE(parsed[0].id.has_value());
  EXPECT_EQ(parsed[0].box, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(parsed[1].id, "e4");
  EXPECT_FALSE(parsed[1].box.has_value());
  EXPECT_FALSE(parsed[2].box.has_value());
  EXPECT_FALSE(parsed[3].box.has_value());
}

}  // namespace
}  // namespace mentovo
