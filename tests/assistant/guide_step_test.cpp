#include "assistant/guide/guide_step.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"
#include "guide_fixture.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"
#include "lib/services.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class GuideStepTest : public testing::GuideTest {
 protected:
  // Runs the step on the test's own thread, so its events are complete on return. An index equal
  // to the number of steps ends the guide.
  void show(std::size_t index, std::uint64_t request = kRequest) {
    run_guide_step(core, screen, index, request);
  }

  // The locator's answer comes as one plain reply and not as a stream, unlike the chat replies.
  void model_says(const std::string& text) {
    json reply{{"json", {{"content", json::array({{{"type", "text"}, {"text", text}}})}}}};
    script(json::array({{{"path", "/anthropic/v1/messages"}, {"reply", reply}}}));
  }

  static json step_event(std::size_t index, std::size_t total, const std::string& say,
                         const std::string& kind) {
    return {{"type", "step"}, {"index", index}, {"total", total}, {"say", say}, {"kind", kind}};
  }

  static json point(const Rect& r, const std::string& how, const std::string& label) {
    return {{"type", "point"}, {"rect", rect_json(r)}, {"how", how}, {"label", label}};
  }

  // A point event without a rectangle takes the pointer away. Every step sends one before its
  // search.
  static inline const json kHide{{"type", "point"}, {"rect", nullptr}};
};

TEST_F(GuideStepTest, ThreeStepsPointByLabelWithoutTheServerAndEndDone) {
  // This rectangle matches no element in the tree, so seeing it in the point event shows that the
  // stored target was used and not a search.
  const Rect first{10, 20, 30, 40};
  start_guide({step("Open Format.", "Format"), step("Click Save.", "Save"),
               step("That is the Open button.", "Open", "info")},
              PointTarget{first, "snapped", std::nullopt, std::nullopt});

  show(0);
  // The pipeline found the first target on its own screenshot: no search.
  EXPECT_EQ(tree->calls(), 0);
  // The order matters to the panel: the step's text comes first, then the old pointer goes, and
  // the new point comes last.
  EXPECT_EQ(events(), (std::vector<json>{step_event(0, 3, "Open Format.", "click"),
                                         kHide,
                                         {{"type", "status"}, {"text", ""}},
                                         {{"type", "mood"}, {"mood", "pointing"}},
                                         point(first, "snapped", "Open Format.")}));
  // The first target has moved from first_target to target, so a later run of this step has to
  // search again.
  GuideState g = core->guide.copy();
  EXPECT_FALSE(g.first_target);
  ASSERT_TRUE(g.target);
  EXPECT_EQ(g.target->rect, first);
  EXPECT_EQ(g.window_rect, kEditorFrame);

  // Show again on the first step searches: the first target was used once.
  desk.events->clear();
  show(0);
  const UiElement format = listed("Format");
  EXPECT_EQ(shown_points(), (std::vector<json>{point({format.x, format.y, format.w, format.h},
                                                     "element", "Open Format.")}));
  // An element found by its label leaves its id in the target, which the target handed over by the
  // pipeline did not have.
  EXPECT_EQ(core->guide.copy().target->id, format.id);

  desk.events->clear();
  show(1);
  show(2);
  const UiElement save = listed("Save");
  const UiElement open = listed("Open");
  EXPECT_EQ(of_type("step"),
            (std::vector<json>{step_event(1, 3, "Click Save.", "click"),
                               step_event(2, 3, "That is the Open button.", "info")}));
  EXPECT_EQ(shown_points(),
            (std::vector<json>{
                point({save.x, save.y, save.w, save.h}, "element", "Click Save."),
                point({open.x, open.y, open.w, open.h}, "element", "That is the Open button.")}));
  EXPECT_TRUE(of_type("note").empty());

  desk.events->clear();
  // Three steps have indexes 0 to 2, so 3 is past the end and finishes the guide.
  show(3);
  EXPECT_EQ(trace(), (std::vector<std::string>{"point", "done:Done! All steps complete. 🎉",
                                               "mood:idle", "status:"}));
  EXPECT_EQ(events().front(), kHide);
  EXPECT_FALSE(core->guide.copy().running);
  // Every label was found in the element tree, so neither the server nor the screen capture was
  // needed.
  EXPECT_TRUE(requests_to("/anthropic/v1/messages").empty());
  EXPECT_TRUE(capture->taken().empty());

  // A finished guide shows nothing more.
  desk.events->clear();
  show(3);
  EXPECT_TRUE(events().empty());
}

TEST_F(GuideStepTest, WithoutALabelHitTheQuickModelLooksAtTheWindow) {
  // No element is called Export, so the label search comes up empty and the model is asked.
  start_guide({step("Click Export.", "Export")});
  // The JSON sits behind a word of prose and has to be picked out. The box is in screenshot
  // pixels: adding the window's corner at 100, 50 to 300, 200 gives 400, 250, which is where Save
  // is.
  model_says(R"(Sure: {"found":true,"id":"e1","box":[300,200,60,24]})");
  show(0);

  // The looking status and mood appear only on this slower path, and the status is cleared again
  // before the point is shown.
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"step", "point", "status:Looking for it…", "mood:looking",
                                      "status:", "mood:pointing", "point"}));
  const UiElement save = listed("Save");
  EXPECT_EQ(
      shown_points(),
      (std::vector<json>{point({save.x, save.y, save.w, save.h}, "element", "Click Export.")}));
  json body = only_chat_body();
  EXPECT_EQ(body["model"], "claude-haiku-5-5");
  EXPECT_EQ(body["max_tokens"], 200);
  EXPECT_EQ(body["output_config"], (json{{"effort", "low"}}));
  EXPECT_EQ(body["system"][0]["text"], with_platform_words(locator_text, desk.words));
  const json& content = body["messages"][0]["content"];
  ASSERT_EQ(content.size(), 2u);
  EXPECT_EQ(content[0]["source"]["media_type"], "image/jpeg");
  const std::string text = content[1]["text"];
  // The screenshot has the size of the editor window, not of the whole desktop. The step's text,
  // its label and the element list follow in that order.
  EXPECT_EQ(text.rfind("Screenshot 800x600 px. Find the thing for this step: Click Export.\n"
                       "It should read or look like: \"Export\"\nELEMENTS:\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("|Button|Save|"), std::string::npos) << text;
}

// Whatever goes wrong, the user sees the same note, no pointer appears and the guide keeps
// running, so Next still works.
TEST_F(GuideStepTest, EveryFailureEndsInTheOneNote) {
  struct Case {
    const char* what;
    const char* reply;  // null: no server request expected
    std::function<void()> arrange;
  };
  // The first three cases stop before a screenshot is taken or a request is sent. In the last
  // three the model is asked but gives nothing to point at. The final box is 1 pixel wide and
  // comes with an empty id, so "found" alone is not enough.
  const Case cases[] = {
      {"private window in front", nullptr,
       [this] {
         windows->put(kEditor, fake::FakeWindow{"Sign in - Editor", 20, kEditorFrame});
       }},
      {"no window at all", nullptr,
       [this] {
         windows->set_foreground(std::nullopt);
         core->guide.with([](GuideState& g) { g.window.reset(); });
       }},
      {"minimised window", nullptr,
       [this] {
         windows->put(kEditor,
                      fake::FakeWindow{"Editor", 20, kEditorFrame, WindowKind::normal, true});
       }},
      {"not found", R"({"found":false,"id":"","box":null})", nullptr},
      {"unreadable reply", "I could not tell.", nullptr},
      {"found without id or box", R"({"found":true,"id":"","box":[1,2,1,5]})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest has already run SetUp once. Running it again for each case puts back the windows and
    // the guide that the case before it changed.
    SetUp();
    desk.events->clear();
    // Counted before the step runs, so that the check below looks only at captures made by this
    // case.
    const std::size_t shots = capture->taken().size();
    start_guide({step("Click Export.", "Export")});
    if (c.arrange) c.arrange();
    if (c.reply) model_says(c.reply);
    show(0);
    auto notes = of_type("note");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["text"], kGuideNotSeenText);
    EXPECT_TRUE(shown_points().empty());
    EXPECT_EQ(requests_to("/anthropic/v1/messages").size(), c.reply ? 1u : 0u);
    if (!c.reply) {
      EXPECT_EQ(capture->taken().size(), shots);
    }
    EXPECT_TRUE(core->guide.copy().running);
    TearDown();
  }
}

TEST_F(GuideStepTest, AStepOfAnOlderQuestionShowsOnlyItsStep) {
  // Covers both ways to a target, the label search and the one stored in advance. Request 2 is
  // older than the current 3, so neither may be pointed at or saved in the guide.
  for (bool first_target : {false, true}) {
    SCOPED_TRACE(first_target);
    desk.events->clear();
    start_guide(
        {step("Click Save.", "Save")},
        first_target ? std::optional(PointTarget{{1, 2, 30, 40}, "screen", {}, {}}) : std::nullopt);
    show(0, kRequest - 1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"step", "point"}));
    EXPECT_TRUE(shown_points().empty());
    EXPECT_FALSE(core->guide.copy().target);
  }
}

TEST_F(GuideStepTest, TheStepFollowsTheUserToTheApplicationInFront) {
  // Both windows have a Save button, at x 40 in the browser and 400 in the editor, so the point's
  // x tells which window was searched.
  tree->set_tree(kBrowser, {{"Save", "Button", "", edges(40, 40, 50, 20)}});
  start_guide({step("Click Save.", "Save")});
  windows->set_foreground(kBrowser);
  show(0);
  auto points = shown_points();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]["rect"]["x"], 40);
  GuideState g = core->guide.copy();
  ASSERT_TRUE(g.window);
  EXPECT_EQ(g.window->handle, kBrowser);
  EXPECT_EQ(g.window_rect, (Rect{0, 0, 1200, 900}));

  // Our own panel in front keeps the guide's window.
  windows->put(11, fake::FakeWindow{"Mentovo", 1, {1500, 100, 300, 600}});
  // Without this exception, clicking Next in the panel would move the guide onto the panel itself.
  show(0);
  EXPECT_EQ(core->guide.copy().window->handle, kBrowser);
}

TEST_F(GuideStepTest, ASearchOvertakenByANewerStepShowsNothing) {
  start_guide(
      {step("Open Format.", "Format"), step("Click Save.", "Save"), step("Click Open.", "Open")});
  // Holds the element search open so that the guide can move on in the middle of it. The tree must
  // be released before wait_idle, or the step would never finish.
  tree->stall();
  start_guide_step(core, screen, 1, kRequest);
  while (tree->calls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Next was pressed again while step 1 still read the element list.
  core->guide.with([](GuideState& g) { g.index = 2; });
  tree->release();
  desk.runtime->tasks.wait_idle();
  // The request number is still current here. It is the changed step index that keeps the late
  // result from being shown or stored.
  EXPECT_EQ(trace(), (std::vector<std::string>{"step", "point"}));
  EXPECT_FALSE(core->guide.copy().target);
}

// The dispatcher is a pointer because its services need the screen, which the base SetUp fills in,
// so it cannot be built with the other members.
class GuideCommandsTest : public GuideStepTest {
 protected:
  void SetUp() override {
    GuideStepTest::SetUp();
    auto services = std::make_shared<Services>();
    services->ask.screen = screen;
    services->ask.run_guide_step = guide_step_runner(screen);
    dispatcher = std::make_unique<Dispatcher>(guide_table(), services);
    dispatcher->manage(core);
  }

  // Waits for the step that the command started as well as for the reply. A failed or missing
  // reply becomes the string "failed", which no comparison with null can mistake for success.
  json call(const std::string& name) {
    std::vector<CommandReply> got;
    std::mutex m;
    dispatch(*dispatcher, {name, json::object(), "panel"}, [&](CommandReply r) {
      std::lock_guard<std::mutex> g(m);
      got.push_back(std::move(r));
    });
    desk.runtime->tasks.wait_idle();
    EXPECT_EQ(got.size(), 1u);
    return got.empty() || !got[0].ok() ? json("failed") : got[0].value();
  }

  static CommandTable guide_table() {
    CommandTable table;
    add_guide_commands(table);
    return table;
  }

  std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(GuideCommandsTest, NextMovesOnAndShowAgainStays) {
  start_guide({step("Open Format.", "Format"), step("Click Save.", "Save")});
  show(0);
  desk.events->clear();

  // The guide starts at index 0. Next moves it to 1 and Show again runs 1 once more, so the same
  // index is expected twice.
  EXPECT_EQ(call("guide_next"), nullptr);
  EXPECT_EQ(call("guide_repeat"), nullptr);
  auto steps = of_type("step");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0]["index"], 1);
  EXPECT_EQ(steps[1]["index"], 1);
  EXPECT_EQ(shown_points().size(), 2u);

  desk.events->clear();
  // Index 2 is past the two steps, so this press ends the guide.
  EXPECT_EQ(call("guide_next"), nullptr);
  EXPECT_EQ(of_type("done").at(0)["text"], kGuideDoneText);
}

}  // namespace
}  // namespace mentovo
