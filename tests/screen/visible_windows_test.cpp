/*
 * Checks visible_windows, which lists the windows of other programs that can be seen on the fake
 * desktop, each with its handle, program, title and rectangle. A list that cannot be read is told
 * apart from an empty one.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_screen.hpp"
#include "screen/look/other_windows.hpp"

namespace mentovo {
namespace {

using fake::FakeWindow;

TEST(VisibleWindows, OnlyOtherProgramsWindowsOnScreen) {
  fake::FakeDesktopWindows windows;
  windows.set_own_pid(10);
  windows.set_process(20, "/usr/bin/gedit");
  windows.set_process(21, "/usr/bin/keepassxc");
  // Windows 2 to 5 each have one reason to be left out: minimised, dock, desktop and our own
  // process. Windows 2 and 6 share a process, so the choice is made for each window and not for
  // the program.
  windows.put(1, FakeWindow{"notes.txt", 20, {10, 10, 400, 300}});
  windows.put(2, FakeWindow{"Passwords", 21, {0, 0, 400, 300}, WindowKind::normal, true});
  windows.put(3, FakeWindow{"Panel", 20, {0, 0, 1920, 30}, WindowKind::dock});
  windows.put(4, FakeWindow{"Desktop", 20, {0, 0, 1920, 1080}, WindowKind::desktop});
  windows.put(5, FakeWindow{"Mentovo", 10, {0, 0, 400, 300}});
  windows.put(6, FakeWindow{"Vault", 21, {500, 0, 400, 300}});

  auto shown = visible_windows(windows);
  ASSERT_TRUE(shown.has_value());
  ASSERT_EQ(shown->size(), 2u);
  EXPECT_EQ((*shown)[0].handle, 1u);
  EXPECT_EQ((*shown)[0].app, "gedit");
  EXPECT_EQ((*shown)[0].title, "notes.txt");
  EXPECT_EQ((*shown)[1].handle, 6u);
  EXPECT_EQ((*shown)[1].app, "keepassxc");
  EXPECT_EQ((*shown)[1].rect, (Rect{500, 0, 400, 300}));
}

TEST(VisibleWindows, AnUnreadableListIsNone) {
  fake::FakeDesktopWindows windows;
  windows.put(1, FakeWindow{"notes.txt", 20, {10, 10, 400, 300}});
  windows.fail_window_list(true);
  // No value at all, so a caller cannot mistake the failure for a screen without windows.
  EXPECT_FALSE(visible_windows(windows).has_value());
}

}  // namespace
}  // namespace mentovo
