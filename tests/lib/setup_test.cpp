/*
 * Runs setup() on a fake desktop and checks what it builds, registers and reports. The fixture's
 * ShellServices stand in for hotkeys, tray and core ownership, and note what setup does with them.
 * Tests prepare the monitor, the files or the fixture fields first, then call setup() and look at
 * the fake windows, the sent events and the core handed over through manage. Failures are told
 * apart by result: some end setup with an error, others only leave a trace in events or windows.
 */
#include "lib/setup.hpp"

#include <gtest/gtest.h>

#include "../support/fake_services.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "lib/shortcuts.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The services' lambdas hold a pointer to this fixture and read its fields when called, so
// held_elsewhere and tray_result count as long as they are set before setup() runs.
class SetupTest : public ::testing::Test {
 protected:
  fake::FakeDesktop desktop;
  std::vector<std::string> grabbed;
  std::vector<std::string> held_elsewhere;
  std::shared_ptr<Core> core;
  // Empty until setup() has called show_tray; calling it earlier would throw
  // std::bad_function_call.
  std::function<void(const std::string&)> tray_click;
  Status tray_result = ok_status();
  std::shared_ptr<const Services> program = testing::no_desktop_services();

  ShellServices services() {
    ShellServices s;
    // The comparison is exact, including case, so an entry in held_elsewhere has to be spelled as
    // in kHotkeys. A refused hotkey does not enter grabbed.
    s.grab_hotkey = [this](std::string_view text) {
      for (const auto& h : held_elsewhere) {
        if (h == text) return false;
      }
      grabbed.emplace_back(text);
      return true;
    };
    s.show_tray = [this](std::function<void(const std::string&)> on_item) {
      tray_click = std::move(on_item);
      return tray_result;
    };
    s.manage = [this](const std::shared_ptr<Core>& c) { core = c; };
    return s;
  }
};

TEST_F(SetupTest, BuildsThePanelAndReportsNoTakenHotkeys) {
  desktop.windows->set_monitor(Monitor{0, 0, 1920, 1080, 1});
  ASSERT_TRUE(setup(desktop.app(), program, services()).ok());
  ASSERT_TRUE(core);
  auto panel = desktop.windows->window("panel");
  ASSERT_TRUE(panel);
  // On this 1920 by 1080 monitor the position leaves 1920 - 1480 = 440 pixels to the right edge
  // and 1080 - 376 = 704 to the bottom.
  EXPECT_EQ(*panel->spec.x, 1480);
  EXPECT_EQ(*panel->spec.y, 376);
  EXPECT_TRUE(panel->protect);  // recordable is off by default
  // Compares order as well as content: the hotkeys are requested in the order of kHotkeys.
  EXPECT_EQ(grabbed, (std::vector<std::string>(kHotkeys.begin(), kHotkeys.end())));
  EXPECT_EQ(desktop.events->qev(),
            (std::vector<json>{{{"type", "hotkeys"}, {"taken", json::array()}}}));
  tray_click("pen");
  EXPECT_TRUE(core->pen_mode);
}

TEST_F(SetupTest, AHotkeyHeldElsewhereIsListedAndTheOthersStillRegister) {
  held_elsewhere = {"ctrl+alt+V"};
  ASSERT_TRUE(setup(desktop.app(), program, services()).ok());
  // One refusal does not stop the loop over the others. The count is written out, so it changes
  // when a hotkey is added to or removed from kHotkeys.
  EXPECT_EQ(grabbed.size(), 5u);
  EXPECT_EQ(desktop.events->qev().back(),
            (json{{"type", "hotkeys"}, {"taken", json::array({"ctrl+alt+V"})}}));
}

TEST_F(SetupTest, WithoutAMonitorThePanelHasNoPositionAndAnExistingPanelStays) {
  // The label alone decides that a panel exists; the title only serves to recognise this window
  // afterwards.
  WindowSpec existing;
  existing.label = "panel";
  existing.title = "kept";
  (void)desktop.windows->build(existing);
  ASSERT_TRUE(setup(desktop.app(), program, services()).ok());
  EXPECT_EQ(desktop.windows->window("panel")->spec.title, "kept");

  // A second desktop is needed because the first one already has a panel, which setup() would
  // keep.
  fake::FakeDesktop other;
  ShellServices s = services();
  ASSERT_TRUE(setup(other.app(), program, s).ok());
  EXPECT_FALSE(other.windows->window("panel")->spec.x.has_value());
}

TEST_F(SetupTest, APanelThatCannotBeBuiltIsNoFailureButTheTrayIs) {
  // Both failures are arranged at once, so the returned error shows which of them ends setup: the
  // tray's text comes back, not the one from the window.
  desktop.windows->fail_builds("no display");
  tray_result = fail("tray icon");
  Status s = setup(desktop.app(), program, services());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "tray icon");
  EXPECT_FALSE(desktop.windows->exists("panel"));
}

TEST_F(SetupTest, ACrashFileIsReadOnceAndRemoved) {
  auto config = config_path(*desktop.folders);
  ASSERT_TRUE(config);
  auto crash = config->parent_path() / "last-crash.txt";
  ASSERT_TRUE(files::write_atomic(crash, "panicked at src/x.cpp:1: boom", 0600));
  ASSERT_TRUE(setup(desktop.app(), program, services()).ok());
  EXPECT_FALSE(std::filesystem::exists(crash));
}

TEST_F(SetupTest, ASettingsFileThatCannotBeUsedIsToldToThePanelOnce) {
  auto config = config_path(*desktop.folders);
  // A folder at this path exists but cannot be read as a file, which differs from a missing
  // settings file.
  std::filesystem::create_directories(*config);  // a folder where the file should be
  ASSERT_TRUE(setup(desktop.app(), program, services()).ok());
  std::vector<json> notes;
  for (const auto& e : desktop.events->qev()) {
    if (e.value("type", "") == "note") notes.push_back(e);
  }
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0]["text"].get<std::string>().find("couldn't use your settings file"),
            std::string::npos);
  // Setup has already taken the notice to send it, so none is left for a second telling.
  EXPECT_FALSE(core->prefs_file.take_notice());
}

TEST_F(SetupTest, AScreenThreadThatCannotStartFailsSetup) {
  ShellServices s = services();
  // Captured by reference in both versions of start_threads, so the count runs on over the two
  // setups and ends at 2.
  int asked = 0;
  s.start_threads = [&asked](const std::shared_ptr<Core>& c) -> Status {
    ++asked;
    EXPECT_TRUE(c);
    return fail("thread qev-input could not be started");
  };
  Status result = setup(desktop.app(), program, s);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "thread qev-input could not be started");
  EXPECT_EQ(asked, 1);

  s.start_threads = [&asked](const std::shared_ptr<Core>&) -> Status {
    ++asked;
    return ok_status();
  };
  fake::FakeDesktop other;
  EXPECT_TRUE(setup(other.app(), program, s).ok());
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace mentovo
