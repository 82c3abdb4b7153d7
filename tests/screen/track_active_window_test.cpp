/*
 * Checks what follows from the window in front: track_active_window reads it from the fake
 * desktop, stores it in core->active_window, sends a "target" event and counts its program in the
 * preferences. These three results have different conditions, so the tests look at them
 * separately. The last two tests call the functions for program names, the count table and window
 * records directly.
 */
#include "screen/look/track_active_window.hpp"

#include <gtest/gtest.h>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_screen.hpp"
#include "screen/look/other_windows.hpp"

namespace mentovo {
namespace {

using fake::FakeWindow;

class TrackActiveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    core = Core::create(desk.app());
    windows.set_own_pid(10);
    windows.set_process(20, "/usr/bin/gedit");
    windows.set_process(21, "firefox-esr");
    windows.set_process(22, "C:\\Windows\\explorer.exe");
    // Counting depends on this switch. With it off, the checks that some window is not counted
    // would pass whatever the code did.
    core->prefs.lock()->daily = true;
  }

  // Picks out the "target" events in the order they were sent, so events of other types do not
  // disturb the counts.
  std::vector<nlohmann::json> targets() {
    std::vector<nlohmann::json> out;
    for (auto& e : desk.events->qev()) {
      if (e["type"] == "target") out.push_back(e);
    }
    return out;
  }

  fake::FakeDesktop desk;
  fake::FakeDesktopWindows windows;
  std::shared_ptr<Core> core;
};

TEST_F(TrackActiveWindow, IgnoredWindowsKeepThePreviousRecord) {
  windows.put(1, FakeWindow{"Notes", 20, {10, 10, 400, 300}});
  track_active_window(*core, windows);
  // Drops the event for Notes, so that targets() below shows only what the ignored windows cause.
  desk.events->clear();

  struct Case {
    const char* what;
    FakeWindow window;
  };
  // Each row has one reason to be ignored. "Program Manager" is of the normal kind, so its title
  // alone rules it out, and a width of 50 is just too small, as the next test lets 51 through.
  const Case cases[] = {
      {"desktop by title", {"Program Manager", 22, {0, 0, 1920, 1080}}},
      {"desktop by type", {"Desktop", 22, {0, 0, 1920, 1080}, WindowKind::desktop}},
      {"dock", {"Panel", 21, {0, 0, 1920, 30}, WindowKind::dock}},
      {"exactly 50 wide", {"Narrow", 21, {0, 0, 50, 300}}},
      {"blank title", {" \t ", 21, {0, 0, 400, 300}}},
      {"own window", {"Mentovo", 10, {0, 0, 400, 300}}},
      {"minimised", {"Mail", 21, {0, 0, 400, 300}, WindowKind::normal, true}},
  };
  // A new handle for each row, so none can be passed over as the window already stored.
  std::uint64_t handle = 100;
  for (const Case& c : cases) {
    windows.put(++handle, c.window);
    track_active_window(*core, windows);
    auto stored = core->active_window.copy();
    ASSERT_TRUE(stored) << c.what;
    EXPECT_EQ(stored->handle, 1u) << c.what;
  }
  EXPECT_TRUE(targets().empty());
  // The single use of gedit from the first call; process 21 owns several of the ignored windows
  // and still gets no entry.
  EXPECT_EQ(core->prefs.lock()->apps, (std::map<std::string, std::uint32_t>{{"gedit", 1}}));
}

TEST_F(TrackActiveWindow, ChangesAreAnnouncedAndCountedMovesAreNot) {
  windows.put(1, FakeWindow{"Tab one", 21, {0, 0, 800, 600}});
  track_active_window(*core, windows);
  windows.put(1, FakeWindow{"Tab one", 21, {50, 60, 800, 600}});  // moved only
  track_active_window(*core, windows);
  // The stored rectangle follows a move even though no event is sent for it.
  EXPECT_EQ(core->active_window.copy()->rect, (Rect{50, 60, 800, 600}));
  windows.put(1, FakeWindow{"Tab two", 21, {50, 60, 800, 600}});  // same handle, new title
  track_active_window(*core, windows);
  windows.put(1, FakeWindow{"Tab two", 21, {50, 60, 51, 600}});  // 51 wide passes
  track_active_window(*core, windows);

  // Four calls give two events: the first sight of the window and its new title. The move and the
  // resize give none. The count follows the events, so the one window adds 2 to firefox-esr.
  auto sent = targets();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["title"], "Tab one");
  EXPECT_EQ(sent[1]["title"], "Tab two");
  EXPECT_EQ(core->prefs.lock()->apps["firefox-esr"], 2u);
  EXPECT_EQ(core->active_window.copy()->app, "firefox-esr");
}

TEST_F(TrackActiveWindow, StoredAndAnnouncedButNotCounted) {
  windows.set_process(23, "");
  windows.set_process(24, "/usr/bin/nautilus");
  struct Case {
    const char* what;
    FakeWindow window;
  };
  // Process 21 is counted in the test above, so in the first row the title makes the difference.
  // The next two are file managers, and the last has no program name to count under.
  const Case cases[] = {
      {"private window", {"Bitwarden - Password manager", 21, {0, 0, 800, 600}}},
      {"explorer", {"Documents", 22, {0, 0, 800, 600}}},
      {"file manager", {"Home", 24, {0, 0, 800, 600}}},
      {"unreadable executable", {"Something", 23, {0, 0, 800, 600}}},
  };
  std::uint64_t handle = 200;
  for (const Case& c : cases) {
    windows.put(++handle, c.window);
    track_active_window(*core, windows);
    EXPECT_EQ(core->active_window.copy()->handle, handle) << c.what;
  }
  // One event for each row: being left out of the counts does not stop the announcement.
  EXPECT_EQ(targets().size(), 4u);
  EXPECT_TRUE(core->prefs.lock()->apps.empty());
}

TEST_F(TrackActiveWindow, NothingCountedWhileDailyIsOff) {
  core->prefs.lock()->daily = false;
  windows.put(1, FakeWindow{"Notes", 20, {0, 0, 400, 300}});
  track_active_window(*core, windows);
  EXPECT_TRUE(core->prefs.lock()->apps.empty());
  // The switch holds back the count alone; the event is still sent.
  EXPECT_EQ(targets().size(), 1u);
}

TEST(AppCounts, KeyAndEviction) {
  // Blanks at both ends go, and so do both ".exe" endings, unlike in process_exe_name below, which
  // takes off one. Keys are then cut to 40 characters.
  EXPECT_EQ(app_key("  Code.exe.exe "), "Code");
  EXPECT_EQ(app_key(std::string(45, 'x')), std::string(40, 'x'));
  EXPECT_TRUE(is_file_manager_key("Explorer"));
  EXPECT_FALSE(is_file_manager_key("explorer2"));

  std::map<std::string, std::uint32_t> apps;
  // Fills the table with app10 to app39, the 30 entries it may hold, so the next new name forces
  // one out.
  for (int i = 0; i < 30; ++i) apps["app" + std::to_string(10 + i)] = 5;
  apps["app15"] = 2;
  apps["app16"] = 2;
  count_app_use(apps, "new");  // the new one has 1: the smallest goes
  EXPECT_EQ(apps.size(), 30u);
  EXPECT_FALSE(apps.contains("new"));
  // Counts read from the file may be 0: among equals the first key goes.
  apps["app15"] = 0;
  apps["app16"] = 0;
  // "new" enters with 1 and is no longer the smallest. app15 and app16 tie at 0, and app15 comes
  // first in the map's order.
  count_app_use(apps, "new");
  EXPECT_EQ(apps.size(), 30u);
  EXPECT_EQ(apps["new"], 1u);
  EXPECT_FALSE(apps.contains("app15"));
  EXPECT_TRUE(apps.contains("app16"));
}

TEST(OtherWindows, RecordsAndNames) {
  fake::FakeDesktopWindows windows;
  windows.set_own_pid(10);
  windows.set_process(20, "/opt/tool/Setup.EXE");
  windows.set_process(21, "viewer.exe.EXE");
  windows.set_process(22, "Mixed.Exe");
  // One ending is removed, written as .exe or .EXE; the mixed .Exe stays. An unknown process gives
  // an empty name.
  EXPECT_EQ(process_exe_name(windows, 20), "Setup");
  EXPECT_EQ(process_exe_name(windows, 21), "viewer.exe");
  EXPECT_EQ(process_exe_name(windows, 22), "Mixed.Exe");
  EXPECT_EQ(process_exe_name(windows, 99), "");

  windows.put(1, FakeWindow{"Ours", 10, {0, 0, 300, 200}});
  auto own = foreground_window(windows);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->title, "");  // our own titles are not read
  EXPECT_FALSE(not_own_process(windows, own));

  windows.put(2, FakeWindow{"Gone small", 20, {5, 5, 300, 200}, WindowKind::normal, true});
  auto minimised = foreground_window(windows);
  // A minimised window is still reported with its program, but its 300 by 200 rectangle is
  // replaced by an empty one.
  EXPECT_EQ(minimised->rect, Rect{});
  EXPECT_EQ(minimised->app, "Setup");

  std::string long_title;
  for (int i = 0; i < 300; ++i) long_title += "\xF0\x9F\x98\x80";  // two UTF-16 units each
  windows.put(3, FakeWindow{long_title, 20, {0, 0, 300, 200}});
  // 255 whole emoji remain, 1020 bytes. Had the limit of 255 been counted in bytes or UTF-16
  // units, fewer would be left.
  EXPECT_EQ(foreground_window(windows)->title.size(), 255u * 4);

  // While no shell window is set, the desktop record takes the primary monitor's rectangle; once
  // window 9 is the shell, its own rectangle is used, here 3840 wide.
  windows.set_primary({0, 0, 1600, 900});
  WindowInfo desk = desktop_window(windows);
  EXPECT_EQ(desk.title, "Desktop");
  EXPECT_EQ(desk.app, "explorer");
  EXPECT_EQ(desk.pid, 0);
  EXPECT_EQ(desk.rect, (Rect{0, 0, 1600, 900}));
  windows.put(9, FakeWindow{"Desktop", 22, {0, 0, 3840, 1080}, WindowKind::desktop}, false);
  windows.set_shell(9);
  EXPECT_EQ(desktop_window(windows).rect, (Rect{0, 0, 3840, 1080}));

  // With no cursor set yet the answer is the origin, so callers cannot tell that case from a real
  // cursor at 0,0.
  EXPECT_EQ(cursor_pos(windows), (ScreenPoint{0, 0}));
  windows.set_cursor(ScreenPoint{12.5, 7}, true);
  EXPECT_EQ(cursor_pos(windows), (ScreenPoint{12.5, 7}));
  EXPECT_TRUE(left_button_down(windows));
}

}  // namespace
}  // namespace mentovo
