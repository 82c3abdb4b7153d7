/*
 * Checks where the docked board is placed beside the user's application, and when it is left
 * alone. Each case starts from one ready scene, changes a single thing and compares the calls the
 * fake windows logged. An empty log means the board wasn't touched. The fixture and the case loop
 * depend on each other: the loop rebuilds the desktop and core, then calls SetUp again by hand.
 */
#include "board/place_board_window.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "../support/offline_core.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo {
namespace {

using Log = std::vector<std::string>;

class PlaceBoardWindowTest : public OfflineCoreTest {
 protected:
  void SetUp() override {
    add_window("board");
    core->studio_wanted = true;
    // Window 7 is both on the fake desktop and remembered as active. A case that changes it on the
    // desktop alone shows that the current rectangle counts, not the remembered one.
    apps.put(7, fake::FakeWindow{"Editor", 20, {100, 50, 1000, 700}});
    core->active_window.replace(WindowInfo{7, "Editor", 20, "code", {100, 50, 1000, 700}});
  }

  void add_window(const std::string& label, bool visible = true) {
    WindowSpec spec;
    spec.label = label;
    spec.visible = visible;
    (void)windows().build(spec);
    // Building a window is logged too, and the log should hold only what the placement did.
    windows().clear_log();
  }

  fake::FakeWindows& windows() { return *desktop.windows; }

  Log placed() {
    windows().clear_log();
    place_board_window(*core, apps);
    return windows().log();
  }

  fake::FakeDesktopWindows apps;
};

// The application's right edge is 100 + 1000 = 1100 and its bottom edge 50 + 700 = 750. With a
// margin of 16, a board of 600 by 400 lands at 1100 - 600 - 16 = 484 and 750 - 400 - 16 = 334.
const Log kCorner = {"physical_size board 600 400", "position board 484 334"};

TEST_F(PlaceBoardWindowTest, MovesOnlyAWantedDockedBoardBesideAReadableApplication) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    Log log;
  };
  const Case cases[] = {
      {"wanted and docked", [this] {}, kCorner},
      {"no whiteboard wanted", [this] { core->studio_wanted = false; }, {}},
      {"undocked", [this] { core->board_docked = false; }, {}},
      {"no board window", [this] { windows().destroy("board"); }, {}},
      {"no application remembered", [this] { core->active_window.replace(std::nullopt); }, {}},
      {"application minimised",
       [this] {
         apps.put(7,
                  fake::FakeWindow{"Editor", 20, {100, 50, 1000, 700}, WindowKind::normal, true});
       },
       {}},
      {"application too small",
       [this] {
         apps.put(7, fake::FakeWindow{"Editor", 20, {100, 50, 299, 700}});
       },
       {}},
      {"already there within a pixel",
       [this] {
         // Off by one pixel in x, y and width. Such rounding differences must not cause a move, or
         // the board could be shifted again and again.
         windows().set_outer("board", Rect{485, 333, 601, 400});
       },
       {}},
      {"somewhere else",
       [this] {
         windows().set_outer("board", Rect{0, 0, 600, 400});
       },
       kCorner},
      {"the application moved",
       [this] {
         apps.put(7, fake::FakeWindow{"Editor", 20, {200, 50, 1000, 700}});
       },
       {"physical_size board 600 400", "position board 584 334"}},
      {"size preference read",
       [this] { core->prefs.with([](Config& c) { c.board_size = "l"; }); },
       {"physical_size board 960 620", "position board 124 114"}},
      {"the board's scale factor",
       [this] {
         // Size and margin both scale: 300 by 200 with a margin of 8 gives 1100 - 300 - 8 = 792
         // and 750 - 200 - 8 = 542.
         windows().set_outer("board", Rect{0, 0, 10, 10}, 0.5);
       },
       {"physical_size board 300 200", "position board 792 542"}},
      {"panel on screen over the board",
       [this] {
         add_window("panel");
         // The usual board would span 484 to 1084 and run under the panel, which starts at 900. It
         // moves left of it with a gap of 12: 900 - 600 - 12 = 288. The height stays at 334.
         windows().set_outer("panel", Rect{900, 500, 300, 400});
       },
       {"physical_size board 600 400", "position board 288 334"}},
      {"panel minimised",
       [this] {
         add_window("panel");
         windows().set_outer("panel", Rect{900, 500, 300, 400});
         windows().minimise("panel");
       },
       kCorner},
      {"panel hidden",
       [this] {
         add_window("panel", false);
         windows().set_outer("panel", Rect{900, 500, 300, 400});
       },
       kCorner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh windows and a fresh core for each case, so that no setting leaks into the next. The
    // setups capture this and so reach the new objects.
    desktop.windows = std::make_shared<fake::FakeWindows>();
    core = Core::create(desktop.app(), {.server_base = "https://127.0.0.1:9", .access_key = ""});
    SetUp();
    c.setup();
    EXPECT_EQ(placed(), c.log);
  }
}

}  // namespace
}  // namespace mentovo
