/*
 * Checks one look at a tracked window: its rectangle is read afresh, the mood turns to looking,
 * the own windows are hidden for the capture, and the controls are fetched through a UiaWorker.
 * The fixture joins fakes around one window, handle 7, with two controls. A minimised window or a
 * failed capture ends the look with an error, whereas a missing control list only leaves elements
 * empty.
 */
#include "screen/look/look_at_window.hpp"

#include <gtest/gtest.h>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_screen.hpp"
#include "screen/look/element_list.hpp"
#include "screen/look/uia_worker.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;
using Node = fake::FakeAccessibility::Node;

class LookAtWindow : public ::testing::Test {
 protected:
  // screen.uia stays null here: a test that wants controls starts the worker itself, with the
  // waits it needs.
  void SetUp() override {
    core = Core::create(desk.app());
    screen.desktop = Desktop{windows, capture, own};
    windows->put(7, fake::FakeWindow{"Editor", 20, {100, 50, 800, 600}});
    a11y->set_tree(7, {{"Save", "Button", "", AccessibleRect{150, 80, 210, 104}},
                       {"Body", "Document", "", AccessibleRect{100, 120, 900, 650}}});
    info.handle = 7;
    info.title = "Editor";
    info.pid = 20;
    info.rect = {100, 50, 800, 600};
  }

  std::vector<std::string> moods() {
    std::vector<std::string> out;
    for (auto& e : desk.events->qev()) {
      if (e["type"] == "mood") out.push_back(e["mood"]);
    }
    return out;
  }

  fake::FakeDesktop desk;
  std::shared_ptr<Core> core;
  std::shared_ptr<fake::FakeDesktopWindows> windows = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<fake::FakeScreenCapture> capture = std::make_shared<fake::FakeScreenCapture>();
  std::shared_ptr<fake::FakeOwnWindows> own = std::make_shared<fake::FakeOwnWindows>();
  std::shared_ptr<fake::FakeAccessibility> a11y = std::make_shared<fake::FakeAccessibility>();
  ScreenServices screen;
  WindowInfo info;
};

TEST_F(LookAtWindow, ShotAndElementsOfTheFreshRectangle) {
  screen.uia = UiaWorker::start(a11y);
  windows->put(7, fake::FakeWindow{"Editor", 20, {120, 60, 800, 600}});  // moved since tracked
  own->set_shown(2);
  auto look = look_at_window(*core, screen, info, 400);
  ASSERT_TRUE(look) << look.error();
  EXPECT_EQ(look->rect, (Rect{120, 60, 800, 600}));
  EXPECT_EQ(look->shot.x, 120);
  EXPECT_EQ(look->shot.width, 400u);
  EXPECT_EQ(look->shot.height, 300u);
  ASSERT_EQ(look->elements.size(), 2u);
  // The shot is at half scale and starts at the moved window, so Save's left is (150 - 120) / 2 =
  // 15; the tracked x of 100 would give 25. Body is among the elements but gets no line in the
  // text.
  EXPECT_EQ(element_list_text(look->shot, look->elements, look->rect),
            "e0|Button|Save|15,10,30,12");
  EXPECT_EQ(moods(), std::vector<std::string>{"looking"});
  EXPECT_EQ(own->hides(), 1);
  // The own windows must be back after the capture.
  EXPECT_EQ(own->shown(), 2);
}

TEST_F(LookAtWindow, MinimisedWindowIsNeverCapturedFromItsOldPlace) {
  struct Case {
    const char* what;
    fake::FakeWindow now;
  };
  // The second row is not flagged as minimised; its width alone gets it the same answer.
  const Case cases[] = {
      {"minimised now", {"Editor", 20, {100, 50, 800, 600}, WindowKind::normal, true}},
      {"19 wide", {"Editor", 20, {100, 50, 19, 600}}},
  };
  for (const Case& c : cases) {
    windows->put(7, c.now);
    auto look = look_at_window(*core, screen, info, 1280);
    ASSERT_FALSE(look) << c.what;
    EXPECT_EQ(look.error(), "That window is minimised. Open it and ask again.") << c.what;
  }
  // The refusal has to come before both the capture and the mood event.
  EXPECT_TRUE(capture->taken().empty());
  EXPECT_TRUE(moods().empty());
}

TEST_F(LookAtWindow, CaptureFailureFailsTheLook) {
  screen.uia = UiaWorker::start(a11y);
  capture->fail_capture("BadMatch");
  auto look = look_at_window(*core, screen, info, 1280);
  ASSERT_FALSE(look);
  EXPECT_EQ(look.error(), "capture failed: BadMatch");
}

TEST_F(LookAtWindow, ElementListTimeOutStillGivesTheShot) {
  screen.uia = UiaWorker::start(a11y, UiaWaits{100ms, 50ms});
  a11y->stall();
  auto look = look_at_window(*core, screen, info, 1280);
  // Released before the first ASSERT, which returns from the test on failure and would leave the
  // fake stalled.
  a11y->release();
  ASSERT_TRUE(look) << look.error();
  EXPECT_TRUE(look->elements.empty());
  EXPECT_EQ(look->shot.width, 800u);

  screen.uia = nullptr;  // no worker at all
  look = look_at_window(*core, screen, info, 1280);
  ASSERT_TRUE(look);
  EXPECT_TRUE(look->elements.empty());
}

}  // namespace
}  // namespace mentovo
