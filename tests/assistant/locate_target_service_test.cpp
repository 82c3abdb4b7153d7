/*
 * Checks the order in which a guide step's target is found: the element named by the step, then a
 * control under the step's box, then a second look by a model at a close crop, and last the raw
 * box itself. Each result says in its how field which way was taken. The fixture sets up one
 * screen look and one step, and tests vary the elements, the scripted reply and the capture.
 * Requests are counted too, since the cheaper ways must not reach the server.
 */
#include "assistant/locate_target_service.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ask_fixture.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class LocateTargetService : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    // The shot starts at screen point (100, 50) with scale 1, so going from shot to screen only
    // adds that offset: box (300, 200) becomes (400, 250).
    look.shot = WindowShot{"", 100, 50, 1, 800, 600};
    look.rect = {100, 50, 800, 600};
    // Screen box (400, 250, 40, 20) with its centre at (420, 260), over no control.
    step.say = "Click Save";
    step.kind = "click";
    step.label = "Save";
    step.box = Rect{300, 200, 40, 20};
  }

  // Scripts a single reply for the messages path, so a test calls it before each lookup that is
  // expected to ask the model.
  void model_says(const json& reply) {
    script(json::array({{{"path", "/anthropic/v1/messages"}, {"reply", reply}}}));
  }

  // Wraps the text in the content list of a messages response, the place where the model's words
  // are read from.
  static json text_reply(const std::string& text) {
    return {{"json", {{"content", json::array({{{"type", "text"}, {"text", text}}})}}}};
  }

  std::optional<PointTarget> locate(bool zoom = true) {
    return locate_step_target(*core, Desktop{windows, capture, own}, step, look, zoom);
  }

  ScreenLook look;
  GuideStep step;
};

// The crop is 520 by 360 around the box centre (420, 260), so it starts at (420 - 260, 260 - 180)
// = (160, 80). The reply's box is relative to the crop: (100, 50) becomes (260, 130) on the
// screen. The JSON is picked out even with words around it.
TEST_F(LocateTargetService, ZoomedLookAsksTheQuickModelAboutTheCrop) {
  own->set_shown(1);  // the panel, which the crop must not show
  model_says(text_reply(R"(Here: {"found":true,"id":"e9","box":[100,50,30,12]} done)"));
  auto t = locate();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->how, "zoomed");
  // The model named e9, but the look lists no elements, so the id is dropped while the box is
  // still used.
  EXPECT_FALSE(t->id);
  // The crop starts at (160, 80); the shot is unscaled.
  EXPECT_EQ(t->rect, (Rect{260, 130, 30, 12}));

  auto taken = capture->taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].x, 160u);
  EXPECT_EQ(taken[0].y, 80u);
  EXPECT_EQ(taken[0].w, 520u);
  EXPECT_EQ(taken[0].h, 360u);
  // The panel is hidden once for the capture and must be back afterwards.
  EXPECT_EQ(own->hides(), 1);
  EXPECT_EQ(own->shown(), 1);

  json body = only_chat_body();
  EXPECT_EQ(body["model"], "claude-haiku-5-5");
  EXPECT_EQ(body["max_tokens"], 200);
  EXPECT_EQ(body["output_config"], (json{{"effort", "low"}}));
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["system"][0]["text"], with_platform_words(locator_text, desk.words));
  const json& content = body["messages"][0]["content"];
  ASSERT_EQ(content.size(), 2u);
  EXPECT_EQ(content[0]["type"], "image");
  EXPECT_EQ(content[0]["source"]["type"], "base64");
  EXPECT_EQ(content[0]["source"]["media_type"], "image/jpeg");
  EXPECT_FALSE(content[0]["source"]["data"].get<std::string>().empty());
  EXPECT_EQ(content[1], (json{{"type", "text"},
                              {"text",
                               "This is a ZOOMED-IN crop of the screen, 520x360 px. Find the "
                               "thing for this step: Click Save\nIt should read or look like: "
                               "\"Save\"\nELEMENTS:\n(none)"}}));
}

// A second look is a bonus: whether the model finds nothing, gives a box too narrow to use,
// answers in prose, refuses, or the server fails, the step still gets its box in screen pixels.
TEST_F(LocateTargetService, AnyFailedSecondLookFallsBackToTheRawBox) {
  struct Case {
    const char* what;
    json reply;
  };
  const Case cases[] = {
      {"not found", text_reply(R"({"found":false,"id":"","box":null})")},
      {"width not above 1", text_reply(R"({"found": true, "box": [10, 20, 1, 30]})")},
      {"no JSON", text_reply("I can't see it.")},
      {"server error", {{"status", 500}, {"json", {{"error", {{"message", "down"}}}}}}},
      {"refusal", {{"json", {{"stop_reason", "refusal"}, {"content", json::array()}}}}},
  };
  for (const Case& c : cases) {
    model_says(c.reply);
    auto t = locate();
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->how, "screen") << c.what;
    EXPECT_EQ(t->rect, (Rect{400, 250, 40, 20})) << c.what;
  }
  // Requests add up over the loop, so one per case also shows that a failed look is not tried
  // again.
  EXPECT_EQ(requests_to("/anthropic/v1/messages").size(), std::size(cases));
}

TEST_F(LocateTargetService, NoModelRequestWithoutACrop) {
  struct Case {
    const char* what;
    bool zoom;
    bool capture_fails;
  };
  const Case cases[] = {
      {"second look not allowed", false, false},
      {"the crop cannot be captured", true, true},
  };
  for (const Case& c : cases) {
    // Nothing in the loop turns this failure off again, so the failing case comes last.
    if (c.capture_fails) capture->fail_capture("no display");
    auto t = locate(c.zoom);
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->how, "screen") << c.what;
    EXPECT_EQ(t->rect, (Rect{400, 250, 40, 20})) << c.what;
  }
  EXPECT_TRUE(requests().empty());
}

// An id that matches a listed element wins even though that element lies far from the step's box.
TEST_F(LocateTargetService, StepIdAndSnapNeedNoServer) {
  look.elements = {UiElement{"e0", "Save", "Button", "", 150, 80, 60, 24, true},
                   UiElement{"e1", "Name", "Edit", "", 410, 255, 100, 20, true}};
  step.id = "e0";
  auto by_id = locate();
  ASSERT_TRUE(by_id);
  EXPECT_EQ(by_id->how, "element");
  EXPECT_EQ(by_id->rect, (Rect{150, 80, 60, 24}));

  // No element has this id, so the box decides: its centre (420, 260) lies inside e1, which spans
  // x 410 to 510 and y 255 to 275. The target then takes over e1's id.
  step.id = "e7";
  auto snapped = locate();
  ASSERT_TRUE(snapped);
  EXPECT_EQ(snapped->how, "snapped");
  EXPECT_EQ(snapped->id, "e1");
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace mentovo
