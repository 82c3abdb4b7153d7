/*
 * Tests that the whiteboard page gets a chance to save before its window or the whole program
 * goes. Quitting or closing sends the page a studio_save event and then waits on the shared
 * StudioSaveWait, which the studio_saved command answers. The wait is bounded by kStudioSaveLimit.
 * No page runs here, so the tests either answer themselves or let the limit pass.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"
#include "lib/quit.hpp"
#include "lib/studio_window.hpp"
#include "lib_fixture.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class QuitTest : public ::testing::Test, public testing::ShellFixture {
 protected:
  // Returns how long the wait took by the same clock that the wait is given. An answer that comes
  // before wait() is not lost: the wait then returns true at once, while without one it returns
  // false after the limit.
  std::chrono::milliseconds waited(bool answered) {
    StudioSaveWait wait;
    wait.ask();
    if (answered) wait.answer();
    const auto start = desktop.clock->now();
    EXPECT_EQ(wait.wait(*desktop.clock, kStudioSaveLimit), answered);
    return std::chrono::duration_cast<std::chrono::milliseconds>(desktop.clock->now() - start);
  }
};

TEST_F(QuitTest, TheWaitEndsWithTheAnswerOrAtTheLimit) {
  EXPECT_EQ(waited(true), 0ms);
  const auto limit = waited(false);
  EXPECT_GE(limit, kStudioSaveLimit);
  EXPECT_LT(limit, kStudioSaveLimit + 100ms);
}

TEST_F(QuitTest, WithoutAWhiteboardTheProgramEndsAtOnceAndAsksNoPage) {
  add_window("panel");
  // The exit code is read right after this call with no wait for background work, so this path has
  // to finish before it returns.
  quit_program(core, services->studio_save, 0);
  EXPECT_EQ(windows.exit_code(), 0);
  EXPECT_TRUE(events().empty());
}

TEST_F(QuitTest, TheWhiteboardPageIsAskedToSaveBeforeTheProgramEnds) {
  add_window("studio");
  const auto start = desktop.clock->now();
  quit_program(core, services->studio_save, 3);
  // The save wait runs as blocking work, so the exit code is settled only once that work is idle.
  desktop.runtime->blocking.wait_idle();
  EXPECT_EQ(windows.exit_code(), 3);
  // A page that never answers holds the end back no longer than the limit.
  EXPECT_GE(desktop.clock->now() - start, kStudioSaveLimit);
  auto sent = desktop.events->all();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].label, "studio");
  EXPECT_EQ(sent[0].payload, (json{{"type", "studio_save"}}));
}

// Alt+F4 on the whiteboard: the page is asked to save first, and the window
// goes after its answer or the limit, taking gestures under way with it.
TEST_F(QuitTest, AWhiteboardClosedFromOutsideSavesItsBoardFirst) {
  add_window("studio");
  // Set by hand so that the check below shows closing the window clears it.
  services->hands->board_gesture = true;
  const auto start = desktop.clock->now();
  close_studio_window(core, services);
  desktop.runtime->blocking.wait_idle();
  EXPECT_FALSE(windows.exists("studio"));
  EXPECT_FALSE(services->hands->board_gesture);
  EXPECT_GE(desktop.clock->now() - start, kStudioSaveLimit);
  auto sent = desktop.events->all();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].label, "studio");
  EXPECT_EQ(sent[0].payload, (json{{"type", "studio_save"}}));
  EXPECT_FALSE(windows.exit_code());  // the program goes on
}

TEST_F(QuitTest, TheSavedCommandAnswersTheWait) {
  Dispatcher dispatcher{make_command_table(), services};
  dispatcher.manage(core);
  services->studio_save->ask();
  std::promise<CommandReply> got;
  dispatch(dispatcher, {"studio_saved", json::object(), "studio"},
           [&](CommandReply r) { got.set_value(std::move(r)); });
  // Blocks until the reply arrives, so the answer is in place before the wait below. With a limit
  // of 0 ms that wait succeeds only if the answer has already been given.
  EXPECT_EQ(got.get_future().get().value(), nullptr);
  EXPECT_TRUE(services->studio_save->wait(*desktop.clock, 0ms));
}

}  // namespace
}  // namespace mentovo
