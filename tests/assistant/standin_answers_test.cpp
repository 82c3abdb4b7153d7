// What `make run` shows: questions answered by the stand-in server's own
// development answers (no script), through the whole pipeline on the fake
// desktop. Each kind of answer shows its feature and says where it came from.

#include <gtest/gtest.h>

#include <algorithm>

#include "assistant/agent/agent_run.hpp"
#include "assistant/ask/ask_task.hpp"
#include "assistant/guide/guide_step.hpp"
#include "assistant/locate_target_service.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"
#include "dev_chat.hpp"
#include "guide_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Searched for as a part of the spoken text, so the wording around it may change freely.
constexpr const char* kStandin = "local stand-in server";

// Wires the services to the real step locator, guide runner and agent runner, while the screen,
// input and clipboard under them are fakes.
class StandinAnswersTest : public testing::GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    // Puts the editor in front before any question is asked; the pointing tests look up its
    // controls by name.
    editor_in_front();
    services.screen = screen;
    // The lambda captures the fixture and reads screen at call time, so it must not be used after
    // the test object is gone.
    services.locate_target = [this](Core& c, const GuideStep& step, const ScreenLook& look,
                                    bool zoom) {
      return locate_step_target(c, screen.desktop, step, look, zoom);
    };
    services.run_guide_step = guide_step_runner(screen);
    // The agent is told of no visible windows, whatever the fake desktop holds.
    services.run_agent = agent_runner(AgentServices{
        .screen = screen, .visible_windows = [] { return std::vector<WindowInfo>{}; }});
  }

  // The tests read the events straight after this returns, so they count on ask_task having
  // finished by then.
  void ask(const std::string& question) { ask_task(core, services, question, {}); }

  // Gives the text of the last say_done event. With no such event it is empty, so a test that
  // searches it fails with a message instead of reading past the end.
  std::string said() {
    auto done = of_type("say_done");
    return done.empty() ? "" : done.back()["text"].get<std::string>();
  }

  // No event text carries the reply's markup.
  void expect_no_markup() {
    for (const auto& e : events()) {
      // Dumping the whole event covers every field at once. JSON leaves angle brackets unescaped,
      // so a plain search finds the tags.
      const std::string text = e.dump();
      EXPECT_EQ(text.find("<say>"), std::string::npos) << text;
      EXPECT_EQ(text.find("<json>"), std::string::npos) << text;
    }
  }
};

TEST_F(StandinAnswersTest, AQuestionGetsAPlainAnswer) {
  ask("What is a leaf?");
  EXPECT_EQ(
      said(),
      "This is a development answer from the local stand-in server; no language model was asked.");
  // One question ends with one done event, and a plain answer opens no drawing.
  EXPECT_EQ(of_type("done").size(), 1u);
  EXPECT_TRUE(of_type("scene").empty());
  expect_no_markup();
}

TEST_F(StandinAnswersTest, DrawModeOpensADrawingOnTheBoard) {
  ask("Draw and explain: how a kettle boils water");
  auto scenes = of_type("scene");
  // Stops the test here if there is no scene, because the lines below index the first one.
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0]["canvas"], "board");
  const json scene = scenes[0]["scene"];
  // The array check comes before the look into the first step, which needs at least one entry.
  ASSERT_TRUE(scene["steps"].is_array());
  ASSERT_FALSE(scene["steps"].empty());
  EXPECT_FALSE(scene["steps"][0]["shapes"].empty());
  EXPECT_NE(said().find(kStandin), std::string::npos) << said();
  expect_no_markup();
}

TEST_F(StandinAnswersTest, AControlNamedInTheQuestionIsPointedAt) {
  ask("Where is the Save button?");
  // The expected rectangle comes from the element list itself, so the point must match the control
  // exactly and not merely lie near it.
  const UiElement save = listed("Save");
  auto points = shown_points();
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points[0]["rect"], rect_json({save.x, save.y, save.w, save.h}));
  // Tells that the place was taken from a listed element; a point found in another way would fail
  // here.
  EXPECT_EQ(points[0]["how"], "element");
  EXPECT_NE(said().find("\"Save\""), std::string::npos) << said();
  EXPECT_NE(said().find(kStandin), std::string::npos) << said();
  expect_no_markup();
}

TEST_F(StandinAnswersTest, ANameTheWindowDoesNotHoldGetsAPlainAnswerAndNoPoint) {
  ask("Where is the Print button?");
  // A name with no matching control must not lead to a guessed place, only to words.
  EXPECT_TRUE(shown_points().empty());
  EXPECT_NE(said().find("development answer"), std::string::npos) << said();
}

TEST_F(StandinAnswersTest, DoItTypesIntoTheFocusedFieldAndSaysDone) {
  // Seeds the clipboard so that the check at the end can tell a restored text from an untouched or
  // emptied one.
  desk.clipboard->set("user text");
  ask("can you do this for me: write a line here");
  std::vector<std::string> states;
  for (const auto& e : of_type("agent")) states.push_back(e["state"]);
  // The order matters as well as the content: two steps come between the start and the done state,
  // and end closes the run.
  EXPECT_EQ(states, (std::vector<std::string>{"start", "step", "step", "done", "end"}));
  // Index 3 is the done entry of the list above.
  EXPECT_NE(of_type("agent")[3]["say"].get<std::string>().find(kStandin), std::string::npos);
  // Typed through the clipboard and Ctrl+V; the user's clipboard comes back.
  auto writes = desk.clipboard->writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), "Typed by the local stand-in server."),
            writes.end());
  auto input = desk.input->entries();
  EXPECT_TRUE(std::any_of(input.begin(), input.end(),
                          [](const auto& e) { return e.what == "key down v"; }));
  EXPECT_EQ(desk.clipboard->text(), "user text");
  // The whole run takes two requests to the model's path; a third would mean that it went on after
  // it was done.
  EXPECT_EQ(requests_to("/anthropic/v1/messages").size(), 2u);
}

// The requests whose answers only a page or a later step reads: each system
// text the program sends gets an answer of the form it asks for.
TEST(StandinContracts, EachSystemTextGetsTheFormItAsksFor) {
  // Needed for its platform words, which are filled into the last two prompts.
  fake::FakeDesktop desk;
  struct Case {
    std::string system;
    std::vector<const char*> keys;
  };
  // Pairs each system text with the keys its reader needs. Keys beyond these are allowed, since
  // only presence is checked.
  const std::vector<Case> cases = {
      {episode_chapter_prompt(), {"canvas", "steps"}},
      {studio_system_prompt({}), {"say", "title", "steps", "model"}},
      {std::string(handwriting_text), {"isText", "text"}},
      {std::string(daily_card_text), {"title", "items", "ask", "why"}},
      {with_platform_words(locator_text, desk.words), {"found", "id", "box"}},
      {with_platform_words(hands_text, desk.words), {"say", "actions"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system.substr(0, 60));
    // The user's message is the same in each case, so the system text alone decides the form of
    // the answer.
    json body = {{"system", json::array({{{"type", "text"}, {"text", c.system}}})},
                 {"messages", json::array({{{"role", "user"}, {"content", "Anything"}}})}};
    // Parsing without exceptions turns bad text into a discarded value, which the object check
    // below reports as a normal test failure.
    json reply = json::parse(standin::dev_chat_text(body), nullptr, false);
    ASSERT_TRUE(reply.is_object());
    for (const char* key : c.keys) EXPECT_TRUE(reply.contains(key)) << key;
  }
}

}  // namespace
}  // namespace mentovo
