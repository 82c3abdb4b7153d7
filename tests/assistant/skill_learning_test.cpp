/*
 * Drives skill_frame and skill_learn against fake windows, a fake screen capture and a scripted
 * local server. The frame test changes the fake window list and reads back either a skip reason or
 * a captured picture with its title and app. The learning test scripts one reply per case, calls
 * skill_learn, then checks both the result and the request the server recorded. The screen
 * services share the fakes that the tests hold, so a change made through a field is seen by the
 * next call.
 */
#include "assistant/ask/skill_learning.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../ai/standin_fixture.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class SkillLearningTest : public testing::StandinTest {
 protected:
  fake::FakeDesktop desktop;
  std::shared_ptr<fake::FakeDesktopWindows> windows = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<fake::FakeScreenCapture> capture = std::make_shared<fake::FakeScreenCapture>();
  std::shared_ptr<fake::FakeOwnWindows> own = std::make_shared<fake::FakeOwnWindows>();
  // Built from the three shared pointers above, so those must stay declared before it.
  ScreenServices screen{Desktop{windows, capture, own}, nullptr};
  // base_url() is read while the members are initialised, before SetUp, so server_ must already
  // exist by then.
  std::shared_ptr<Core> core =
      Core::create(desktop.app(), {.server_base = server_->base_url(), .access_key = "k"});

  void SetUp() override {
    StandinTest::SetUp();
    windows->set_own_pid(1);
    windows->set_process(1, "mentovo");
    windows->set_process(20, "gimp");
    windows->set_process(30, "keepassxc");
  }
};

TEST_F(SkillLearningTest, FramesAreSkippedOrTaken) {
  EXPECT_EQ(*skill_frame(*core, screen), (json{{"skip", "no window"}}));

  windows->put(1, {"Mentovo", 1, {0, 0, 400, 600}});
  EXPECT_EQ(*skill_frame(*core, screen), (json{{"skip", "own"}}));

  windows->put(2, {"Passwords", 30, {0, 0, 800, 600}});
  EXPECT_EQ(*skill_frame(*core, screen), (json{{"skip", "private"}}));

  // Process 20 is gimp, which the last step accepts, so only the final flag can cause this skip.
  windows->put(3, {"Image", 20, {0, 0, 800, 600}, WindowKind::normal, true});
  EXPECT_EQ(*skill_frame(*core, screen), (json{{"skip", "minimised"}}));
  // None of the skips above reached the capture: the decision comes before any picture is taken.
  EXPECT_TRUE(capture->taken().empty());

  windows->put(4, {"photo.png - GIMP", 20, {100, 100, 1600, 900}});
  // With an own window on screen, the capture must hide it once and show it again once.
  own->set_shown(1);
  auto frame = skill_frame(*core, screen);
  ASSERT_TRUE(frame.ok()) << frame.error();
  EXPECT_EQ((*frame)["title"], "photo.png - GIMP");
  EXPECT_EQ((*frame)["app"], "gimp");
  EXPECT_FALSE((*frame)["jpeg"].get<std::string>().empty());
  EXPECT_EQ(own->hides(), 1);
  EXPECT_EQ(own->shows(), 1);
}

TEST_F(SkillLearningTest, CaptureFailureIsTheCommandsFailure) {
  windows->put(4, {"photo.png - GIMP", 20, {100, 100, 1600, 900}});
  capture->fail_capture("boom");
  auto frame = skill_frame(*core, screen);
  ASSERT_FALSE(frame.ok());
  EXPECT_NE(frame.error().find("boom"), std::string::npos);
}

TEST_F(SkillLearningTest, LearnSendsFramesAndNoteAndReadsTheReply) {
  json frames = json::array({{{"jpeg", "AAAA"}, {"title", "T"}, {"app", "a"}, {"t", "0:03"}}});
  struct Case {
    json reply;
    std::optional<std::string> error;
    json value;
  };
  const json proposed = {{"title", "Crop"}, {"steps", {"a"}}};
  // A 200 without JSON still succeeds, with an empty object. A failure passes on the server's
  // error text when there is one and falls back to kSkillNotWritten otherwise.
  const Case cases[] = {
      {json{{"status", 200}, {"json", proposed}}, std::nullopt, proposed},
      {json{{"status", 200}, {"body", "not json"}}, std::nullopt, json::object()},
      {json{{"status", 500}, {"json", {{"error", "Too many frames"}}}}, "Too many frames", json()},
      {json{{"status", 500}, {"body", "<html>"}}, kSkillNotWritten, json()},
      {json{{"status", 500}, {"json", {{"error", "Too\xE2\x81\xA6 many\r frames"}}}},
       "Too many frames", json()},  // shown without controls
  };

  for (const auto& c : cases) {
    script(json::array({{{"path", "/skill/learn"}, {"reply", c.reply}}}));
    server_->clear_requests();
    auto got = skill_learn(*core, frames, std::nullopt);
    if (c.error) {
      ASSERT_FALSE(got.ok()) << c.reply.dump();
      EXPECT_EQ(got.error(), *c.error);
    } else {
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, c.value);
    }
    auto sent = last_request();
    // A missing note is sent as an empty string, not left out.
    EXPECT_EQ(sent["body"], (json{{"frames", frames}, {"note", ""}}));
    // The recorded key is masked, so this shows that the header was sent, not what it held.
    EXPECT_EQ(sent["headers"]["x-api-key"], "***");
  }
}

}  // namespace
}  // namespace mentovo
