/*
 * Drives the window operations against a fake window system and checks two records: the log of
 * window calls and the list of events sent to the pages. Toggles, global shortcuts and tray items
 * all act on one shared core, whose flags (pen mode, hidden, agent running) decide what the next
 * call does. Both records keep growing during a test, so a test clears them after its setup when
 * it compares them whole.
 */
#include "lib/window_ops.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/config_file.hpp"
#include "lib/shortcuts.hpp"
#include "lib_fixture.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class WindowOpsTest : public ::testing::Test, public testing::ShellFixture {
 protected:
  // An event without a type becomes an empty string, so it still shows up as a mismatch in the
  // comparison.
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& e : events()) out.push_back(e.value("type", ""));
    return out;
  }
  // Takes the same path as a real key: the text is parsed first, then handed on as a press or a
  // release.
  void press(const char* text, bool pressed = true) {
    on_global_shortcut(*core, *services, parse_shortcut(text), pressed);
  }
};

TEST_F(WindowOpsTest, TogglePanelStates) {
  struct Case {
    bool visible, minimised, queries_fail, force;
    bool minimises;
  };
  const Case cases[] = {
      {true, false, false, false, true},    // on screen: minimise
      {true, false, false, true, false},    // forced: show again
      {true, true, false, false, false},    // minimised: restore
      {false, false, false, false, false},  // hidden: show
      {true, false, true, false, false},    // unknown: show
  };
  // The panel is built and destroyed within each round, so no visible or minimised state reaches
  // the next case.
  for (const auto& c : cases) {
    add_window("panel", c.visible);
    if (c.minimised) windows.minimise("panel");
    // Setting up the minimised case is itself logged, so the log is cleared after it and before
    // the toggle.
    windows.clear_log();
    desktop.events->clear();
    // Queries fail only around the toggle. An unknown state must lead to showing the panel, since
    // minimising on a guess could hide a panel the user has just asked for.
    windows.fail_queries(c.queries_fail);
    toggle_panel(*core, *services, c.force);
    windows.fail_queries(false);
    if (c.minimises) {
      EXPECT_EQ(windows.log(), std::vector<std::string>{"minimise panel"});
      EXPECT_TRUE(events().empty());
    } else {
      EXPECT_EQ(windows.log(),
                (std::vector<std::string>{"show panel", "unminimise panel", "focus panel"}));
      EXPECT_EQ(types(), (std::vector<std::string>{"target", "focus"}));
    }
    windows.destroy("panel");
  }
}

TEST_F(WindowOpsTest, TargetTitleFallsBackToTheAppName) {
  add_window("panel", false);
  // Nothing has been recorded as the active window yet, so the first title is null.
  toggle_panel(*core, *services, true);
  core->active_window.replace(ActiveWindow{1, "", 7, "gedit", {}});
  toggle_panel(*core, *services, true);
  core->active_window.replace(ActiveWindow{1, "Notes", 7, "gedit", {}});
  toggle_panel(*core, *services, true);
  auto e = events();
  // Each forced toggle sends a target and then a focus event, so three toggles give six and the
  // targets sit at 0, 2 and 4.
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0], (json{{"type", "target"}, {"title", nullptr}}));
  EXPECT_EQ(e[2]["title"], "gedit");
  EXPECT_EQ(e[4]["title"], "Notes");
}

TEST_F(WindowOpsTest, HidingEverythingWithThePenOn) {
  add_window("panel");
  // Added hidden, but switching the pen on shows it. The later check for hidden therefore proves
  // that hiding acted on it.
  add_window("ov0", false);
  add_window("board");
  core->board_scene.replace(json{{"title", "x"}});
  set_pen_mode(*core, true);
  // Switching the pen on has already logged calls and sent an event, so both records restart here.
  desktop.events->clear();
  windows.clear_log();

  hide_everything(*core, true);
  EXPECT_TRUE(core->all_hidden);
  EXPECT_FALSE(core->pen_mode);
  EXPECT_FALSE(windows.exists("board"));
  EXPECT_FALSE(core->board_scene.copy().has_value());
  EXPECT_FALSE(windows.window("ov0")->visible);
  EXPECT_TRUE(windows.window("panel")->minimised);
  // The order matters to this check: the drawing and the status are reset first, and the pen event
  // comes last.
  EXPECT_EQ(types(), (std::vector<std::string>{"point", "scene", "done", "status", "mood", "pen"}));
  EXPECT_FALSE(windows.escape_held());

  windows.clear_log();
  hide_everything(*core, false);
  EXPECT_FALSE(core->all_hidden);
  // The board does not come back, as its window and its scene are both gone. The panel returns
  // without a focus call.
  EXPECT_EQ(windows.log(),
            (std::vector<std::string>{"show ov0", "show panel", "unminimise panel"}));
  EXPECT_FALSE(windows.window("panel")->minimised);
}

TEST_F(WindowOpsTest, EscapeIsHeldWhilePenOrAgentNeedsIt) {
  set_pen_mode(*core, true);
  // The flag is set by hand because no agent runs here. Releasing Escape looks at this flag as
  // well as at the pen.
  core->agent_running = true;
  set_escape_shortcut(*core, true);
  set_pen_mode(*core, false);
  EXPECT_TRUE(windows.escape_held());
  core->agent_running = false;
  // With the pen off and the agent flag down, neither needs the key any longer, so this request
  // really lets it go.
  set_escape_shortcut(*core, false);
  EXPECT_FALSE(windows.escape_held());

  set_pen_mode(*core, true);
  set_escape_shortcut(*core, false);  // the agent ends while the pen is on
  EXPECT_TRUE(windows.escape_held());
}

TEST_F(WindowOpsTest, PenModeTakesClicksOnOverlaysAndRaisesThePanel) {
  add_window("panel");
  add_window("ov0", false);
  add_window("o", false);  // not an overlay label
  set_pen_mode(*core, true);
  // The overlay takes clicks before it is shown. The panel is then taken off the top and put back,
  // which raises it above the overlay that has just appeared.
  EXPECT_EQ(windows.log(), (std::vector<std::string>{"take_clicks ov0", "show ov0", "escape on",
                                                     "not_on_top panel", "on_top panel"}));
  EXPECT_EQ(events().back(), (json{{"type", "pen"}, {"on", true}}));
  // The overlay pages learn where the pointer is though it stays still.
  EXPECT_TRUE(core->cursor_wanted.take());
  set_pen_mode(*core, false);
  EXPECT_FALSE(core->cursor_wanted.raised());
}

TEST_F(WindowOpsTest, TwoQuickStudioRequestsBuildOneStudio) {
  // Both threads ask at nearly the same moment, so the second request can arrive before the first
  // studio exists.
  std::thread a([&] { show_studio_window(core); });
  std::thread b([&] { show_studio_window(core); });
  a.join();
  b.join();
  // The studio may still be opening after both calls return, so this waits for up to 200 * 5 ms,
  // one second, and leaves early when it is done.
  for (int i = 0; i < 200 && core->studio_opening; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(core->studio_opening);
  EXPECT_EQ(core->guide_work.rings(), 2u);  // the board's placement wakes
  auto log = windows.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "build studio"), 1);
  auto studio = windows.window("studio");
  ASSERT_TRUE(studio);
  EXPECT_EQ(studio->spec.title, "Mentovo Whiteboard");
  // 907.2 is 84 percent of a monitor height of 1080.
  EXPECT_NEAR(studio->spec.height, 907.2, 1e-9);
  EXPECT_TRUE(studio->protect);
}

TEST_F(WindowOpsTest, TalkKeysSendOnePressAndOneRelease) {
  for (const char* key : {"ctrl+alt+V", "ctrl+alt+Space"}) {
    desktop.events->clear();
    press(key, true);
    // The mood changes on the press alone, so the release adds a single event.
    press(key, false);
    EXPECT_EQ(events(), (std::vector<json>{{{"type", "mood"}, {"mood", "listening"}},
                                           {{"type", "ptt"}, {"down", true}},
                                           {{"type", "ptt"}, {"down", false}}}));
  }
  desktop.events->clear();
  press("ctrl+alt+D", true);
  press("ctrl+alt+D", false);
  EXPECT_EQ(types(), (std::vector<std::string>{"mood", "dictate", "dictate"}));
}

TEST_F(WindowOpsTest, EscapeEndsThePenFirstThenStopsWork) {
  set_pen_mode(*core, true);
  desktop.events->clear();
  // The number is read before the first press, to show that ending the pen leaves running requests
  // alone and that only the second press counts it up by one.
  auto seq = core->request_seq.load();
  press("Escape");
  EXPECT_FALSE(core->pen_mode);
  EXPECT_EQ(core->request_seq.load(), seq);
  press("Escape");
  EXPECT_EQ(core->request_seq.load(), seq + 1);
  EXPECT_EQ(events().back(), (json{{"type", "agent"}, {"state", "stopped"}, {"say", "Stopped."}}));
}

TEST_F(WindowOpsTest, ReleasesOfActionKeysDoNothing) {
  add_window("panel");
  // The system reports both halves of a key stroke. Acting on the release too would run each of
  // these actions twice.
  for (const char* key : {"ctrl+alt+N", "ctrl+alt+H", "ctrl+alt+S", "Escape"}) press(key, false);
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(windows.log().empty());
  EXPECT_FALSE(core->pen_mode || core->all_hidden);
}

TEST_F(WindowOpsTest, ShortcutTexts) {
  EXPECT_EQ(shortcut_text(parse_shortcut("ctrl+alt+N")), "control+alt+keyn");
  EXPECT_EQ(shortcut_text(parse_shortcut("ctrl+alt+Space")), "control+alt+space");
  EXPECT_EQ(shortcut_text(parse_shortcut("Escape")), "escape");
  // An unknown key and an unknown modifier both give an empty code, which is how a caller
  // recognises a text that could not be parsed.
  EXPECT_TRUE(parse_shortcut("ctrl+alt+F13").code.empty());
  EXPECT_TRUE(parse_shortcut("hyper+N").code.empty());
}

TEST_F(WindowOpsTest, TrayRecordingTwiceRestoresTheSettingAndSavesTwice) {
  add_window("panel");
  on_tray_menu(core, *services, "rec");
  // Protection is the opposite of recordable, so the two flip together on each click.
  EXPECT_TRUE(core->prefs.copy().recordable);
  EXPECT_FALSE(windows.protected_now());
  on_tray_menu(core, *services, "rec");
  EXPECT_FALSE(core->prefs.copy().recordable);
  EXPECT_TRUE(windows.protected_now());
  EXPECT_EQ(windows.protection_calls(), 2);
  // The saves go to the writer thread.
  desktop.runtime->writes.wait_idle();
  auto saved = files::read(*config_path(*desktop.folders));
  ASSERT_TRUE(saved);
  auto config = config_from_text(*saved);
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->recordable);
}

TEST_F(WindowOpsTest, TrayItems) {
  add_window("panel");
  on_tray_menu(core, *services, "ask");
  on_tray_menu(core, *services, "ask");  // never minimises
  EXPECT_FALSE(windows.window("panel")->minimised);
  on_tray_menu(core, *services, "pen");
  EXPECT_TRUE(core->pen_mode);
  // Item ids are compared with their case, so this one matches nothing and the program keeps
  // running.
  on_tray_menu(core, *services, "Quit");
  EXPECT_FALSE(windows.exit_code());
  on_tray_menu(core, *services, "quit");
  EXPECT_EQ(windows.exit_code(), 0);
}

}  // namespace
}  // namespace mentovo
