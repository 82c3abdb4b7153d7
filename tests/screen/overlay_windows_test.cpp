/*
 * Checks how monitors turn into overlay windows: first the page address made from one monitor,
 * then the windows that open_overlay_windows builds on a fake desktop. The results are read back
 * from the desktop's window log, its labels and the stored window records. The fixture supplies
 * two monitors, and preferences or build failures are set before the call they are meant to
 * affect.
 */
#include "screen/act/overlay_windows.hpp"

#include <gtest/gtest.h>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo {
namespace {

using Strings = std::vector<std::string>;

// Positions keep their sign and have no decimal point. The scale is as short as it can be: 2 has
// no ".0" and 1.1 shows no binary rounding error. Width and height are not in the address.
TEST(OverlayPageUrl, PositionAsIntegersScaleAsShortestDecimal) {
  struct Case {
    Monitor monitor;
    const char* url;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080, 1}, "overlay.html?x=0&y=0&s=1"},
      {{1920, -200, 2560, 1440, 1.25}, "overlay.html?x=1920&y=-200&s=1.25"},
      {{-1280, 0, 1280, 1024, 1.5}, "overlay.html?x=-1280&y=0&s=1.5"},
      {{0, 0, 3840, 2160, 2}, "overlay.html?x=0&y=0&s=2"},
      {{0, 0, 1920, 1080, 1.1}, "overlay.html?x=0&y=0&s=1.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(overlay_page_url(c.monitor), c.url);
}

class OpenOverlays : public ::testing::Test {
 protected:
  void SetUp() override {
    desk.windows->set_monitors({{0, 0, 1920, 1080, 1}, {1920, -200, 2560, 1440, 1.25}});
  }

  // Must stay above core, whose initialiser calls desk.app(): members are built in the order they
  // are declared.
  fake::FakeDesktop desk;
  std::shared_ptr<Core> core = Core::create(desk.app());
};

TEST_F(OpenOverlays, OneHiddenClickThroughWindowPerMonitorPlacedAfterTheBuild) {
  core->prefs.lock()->recordable = false;
  auto before = desk.clock->now();
  open_overlay_windows(*core);
  // Measured on the desk's clock and over the whole call, so two monitors together take 400 ms.
  EXPECT_EQ(desk.clock->now() - before, std::chrono::milliseconds(400));

  EXPECT_EQ(desk.windows->log(),
            (Strings{"build ov0", "position ov0 0 0", "physical_size ov0 1920 1080",
                     "click_through ov0", "build ov1", "position ov1 1920 -200",
                     "physical_size ov1 2560 1440", "click_through ov1"}));
  auto ov1 = desk.windows->window("ov1");
  ASSERT_TRUE(ov1);
  const WindowSpec& spec = ov1->spec;
  EXPECT_EQ(spec.page, "overlay.html?x=1920&y=-200&s=1.25");
  EXPECT_FALSE(spec.visible);
  EXPECT_FALSE(spec.resizable);
  EXPECT_FALSE(spec.decorations);
  EXPECT_TRUE(spec.transparent);
  EXPECT_TRUE(spec.always_on_top);
  EXPECT_FALSE(spec.focused);
  EXPECT_FALSE(spec.taskbar);
  // The opposite of recordable, which is off here; the next test turns it on and expects no
  // protection.
  EXPECT_TRUE(spec.protect);
  EXPECT_EQ(spec.background.a, 0);
  EXPECT_EQ(spec.background.r + spec.background.g + spec.background.b, 0);
  EXPECT_EQ(ov1->outer, (Rect{1920, -200, 2560, 1440}));
  EXPECT_TRUE(ov1->click_through);
  EXPECT_FALSE(ov1->visible);
}

TEST_F(OpenOverlays, RunningAgainBuildsOnlyTheMissingWindows) {
  core->prefs.lock()->recordable = true;
  open_overlay_windows(*core);
  desk.windows->destroy("ov1");
  // Drops the entries of the first run and of the destroy, so the log below holds the second run
  // alone.
  desk.windows->clear_log();

  open_overlay_windows(*core);
  EXPECT_EQ(desk.windows->log(), (Strings{"build ov1", "position ov1 1920 -200",
                                          "physical_size ov1 2560 1440", "click_through ov1"}));
  EXPECT_FALSE(desk.windows->window("ov0")->spec.protect);
}

TEST_F(OpenOverlays, AFailedBuildIsLeftAlone) {
  desk.windows->fail_builds("no web view");
  open_overlay_windows(*core);
  // After a failed build no placing step follows, no label is left behind and no event is sent.
  EXPECT_TRUE(desk.windows->log().empty());
  EXPECT_TRUE(desk.windows->labels().empty());
  EXPECT_TRUE(desk.events->all().empty());
}

}  // namespace
}  // namespace mentovo
