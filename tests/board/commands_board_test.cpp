#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <latch>
#include <thread>

#include "../support/fake_services.hpp"
#include "../support/standin_core.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"
#include "lib/window_ops.hpp"
#include "platform/fake/fake_screen.hpp"
#include "slow_build_windows.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using Log = std::vector<std::string>;

class BoardCommandsTest : public StandinCoreTest {
 protected:
  void SetUp() override {
    StandinCoreTest::SetUp();
    // Commands work on the core the dispatcher was given last. A test that creates another core
    // has to hand it over again.
    dispatcher.manage(core);
    // The same window is entered twice, as one on the fake desktop and as the active one. Its
    // rectangle is what the expected board positions are worked out from: 484, 334 for the middle
    // size and 124, 114 for the large one.
    apps->put(7, fake::FakeWindow{"Editor", 20, {100, 50, 1000, 700}});
    core->active_window.replace(WindowInfo{7, "Editor", 20, "code", {100, 50, 1000, 700}});
  }

  // A background opening still uses the core and the windows, so it has to end before the fixture
  // is torn down.
  void TearDown() override { wait_for_studio_opener(); }

  CommandReply call(const std::string& name, json args = json::object()) {
    return call_through(dispatcher, name, std::move(args));
  }

  // The reply may come from another thread, so the promise holds the caller until it is there.
  // There is no time limit: a command that never replies hangs the test.
  CommandReply call_through(Dispatcher& d, const std::string& name, json args = json::object()) {
    std::promise<CommandReply> got;
    dispatch(d, {name, std::move(args), "panel"},
             [&](CommandReply r) { got.set_value(std::move(r)); });
    return got.get_future().get();
  }

  void add_window(const std::string& label) {
    WindowSpec spec;
    spec.label = label;
    (void)windows().build(spec);
    // Drops the entry of this build, so that the log shows only what the command under test does.
    windows().clear_log();
  }

  void wait_for_studio_opener() {
    // Waits at most about 2 seconds, 1000 rounds of 2 ms; a flag still set after that fails the
    // test.
    for (int i = 0; i < 1000 && core->studio_opening; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(core->studio_opening);
  }

  // Counts since the log was last cleared and compares whole entries, so other actions on the same
  // window do not count.
  int builds_of(const std::string& label) {
    const Log log = windows().log();
    return static_cast<int>(std::count(log.begin(), log.end(), "build " + label));
  }

  std::vector<json> usage() {
    std::vector<json> out;
    // Only kind and topic are kept, so the comparisons do not depend on the other fields of an
    // event.
    for (const auto& e : events()) out.push_back({{"kind", e["kind"]}, {"topic", e["topic"]}});
    return out;
  }

  fake::FakeWindows& windows() { return *desktop.windows; }

  static CommandTable board_table() {
    CommandTable table;
    add_board_commands(table);
    return table;
  }

  // The order of these members matters: the window list and the dispatcher's services are both
  // made from the screen, so it has to be initialised first.
  testing::FakeScreen screen;
  std::shared_ptr<fake::FakeDesktopWindows> apps = screen.windows;
  Dispatcher dispatcher{board_table(), testing::fake_services(screen)};
};

TEST_F(BoardCommandsTest, LayoutKeepsOnlyTheSizeLettersAndDocksOrResizes) {
  struct Case {
    const char* what;
    json args;
    bool board_window;
    json reply;
    Log log;
  };
  // The cases build on each other, since size and docking stay in the core between calls. "docked
  // again" sends no size and still gets the large board, because the case before it chose "l".
  const Case cases[] = {
      {"nothing asked", json::object(), false, {{"size", "m"}, {"docked", true}}, {}},
      {"unknown letter; docked board placed",
       {{"size", "x"}},
       true,
       {{"size", "m"}, {"docked", true}},
       {"physical_size board 600 400", "position board 484 334"}},
      {"upper case", {{"size", "L"}}, false, {{"size", "m"}, {"docked", true}}, {}},
      {"a word", {{"size", "large"}}, false, {{"size", "m"}, {"docked", true}}, {}},
      {"not text", {{"size", 1}}, false, {{"size", "m"}, {"docked", true}}, {}},
      {"undocked large board keeps its place",
       {{"size", "l"}, {"docked", false}},
       true,
       {{"size", "l"}, {"docked", false}},
       {"size board"}},
      {"docked again: placed beside the application",
       {{"docked", true}},
       true,
       {{"size", "l"}, {"docked", true}},
       {"physical_size board 960 620", "position board 124 114"}},
      {"small, no board window", {{"size", "s"}}, false, {{"size", "s"}, {"docked", true}}, {}},
  };
  core->studio_wanted = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no board or a new one. The log is cleared afterwards, so these steps
    // do not appear in it.
    windows().destroy("board");
    if (c.board_window) add_window("board");
    windows().clear_log();
    auto reply = call("board_layout", c.args);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, c.reply);
    EXPECT_EQ(windows().log(), c.log);
    // An undocked board is resized but not moved, and this log entry carries no numbers, so the
    // new size is read from the window.
    if (c.log == Log{"size board"}) {
      EXPECT_EQ(windows().window("board")->width, 960);
      EXPECT_EQ(windows().window("board")->height, 620);
    }
  }
  // The letter outlives the process.
  EXPECT_EQ(ConfigFile().load(*desktop.folders).board_size, "s");
  // An unusable size falls back quietly to the middle one, but a "docked" that is not a boolean
  // fails the command.
  EXPECT_FALSE(call("board_layout", {{"docked", "yes"}}).ok());
}

TEST_F(BoardCommandsTest, ReadyHandsOverTheSceneOnlyWhileAWhiteboardIsWanted) {
  const json scene{{"type", "scene"}, {"canvas", "board"}, {"scene", {{"title", "Atoms"}}}};
  // The scene is stored before the first call, so the null reply there comes from the missing wish
  // for a whiteboard and not from a missing scene.
  core->board_scene.replace(scene);
  add_window("board");
  auto reply = call("board_ready");
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, nullptr);
  EXPECT_EQ(windows().log(), (Log{"destroy board"}));
  EXPECT_FALSE(windows().exists("board"));

  core->studio_wanted = true;
  // The call before destroyed the board, so a new one is needed.
  add_window("board");
  EXPECT_EQ(*call("board_ready"), scene);
  EXPECT_EQ(windows().log(),
            (Log{"physical_size board 600 400", "position board 484 334", "show board"}));

  // The whiteboard is still wanted here; null now only says that there is no scene to hand over.
  core->board_scene.replace(std::nullopt);
  EXPECT_EQ(*call("board_ready"), nullptr);

  // Without a desktop the board is shown where it is.
  Dispatcher no_desktop{board_table(), testing::no_desktop_services()};
  // A second dispatcher on the same core, so only the services differ: no size and no position is
  // set before the board is shown.
  no_desktop.manage(core);
  add_window("board");
  EXPECT_EQ(*call_through(no_desktop, "board_ready"), nullptr);
  EXPECT_EQ(windows().log(), (Log{"show board"}));
}

TEST_F(BoardCommandsTest, CardIsStoredSentAndShownAsItCame) {
  // An object and a plain text both pass unchanged, and a null field inside the object is kept.
  for (const json& card : {json{{"title", "Atoms"}, {"visual", nullptr}}, json("plain text")}) {
    SCOPED_TRACE(card.dump());
    // The list must be empty before each call, or the event of the card before would still be in
    // it.
    desktop.events->clear();
    auto reply = call("board_card", {{"card", card}});
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, nullptr);
    const json event{{"type", "board_card"}, {"card", card}};
    EXPECT_EQ(core->board_scene.copy(), event);
    EXPECT_EQ(desktop.events->qev(), std::vector<json>{event});
    EXPECT_TRUE(core->studio_wanted);
  }
  // A missing card is no error: it is stored as null, in the same event form.
  EXPECT_EQ(*call("board_card"), nullptr);
  EXPECT_EQ(core->board_scene.copy(), (json{{"type", "board_card"}, {"card", nullptr}}));
  // Three cards were sent by now, yet the studio is built once. The count is final only after the
  // background opening has ended.
  wait_for_studio_opener();
  EXPECT_EQ(builds_of("studio"), 1);
}

TEST_F(BoardCommandsTest, ShowWhiteboardOpensTheStudio) {
  EXPECT_EQ(*call("show_whiteboard"), nullptr);
  // The reply is null whatever becomes of the studio, so the result can be seen only after this
  // wait.
  wait_for_studio_opener();
  EXPECT_TRUE(windows().exists("studio"));
  EXPECT_TRUE(core->studio_wanted);
}

// The board is built hidden at the chosen size; its page has it placed
// beside the user's application and shown. Closed, it is built again the
// next time a whiteboard is wanted.
TEST_F(BoardCommandsTest, AWantedWhiteboardBuildsTheHiddenBoardOnce) {
  core->prefs.with([](Config& p) { p.board_size = "l"; });
  ASSERT_TRUE(call("show_whiteboard").ok());
  // The second request finds the board already there, which is why a single build is expected
  // below.
  ASSERT_TRUE(call("board_card", {{"card", {{"title", "Atoms"}}}}).ok());
  wait_for_studio_opener();
  EXPECT_EQ(builds_of("board"), 1);
  auto board = windows().window("board");
  ASSERT_TRUE(board);
  EXPECT_EQ(board->spec.page, "board.html");
  EXPECT_FALSE(board->visible);
  // The large size from the preferences, taken before any application's scale comes into it.
  EXPECT_EQ(std::pair(board->spec.width, board->spec.height), std::pair(960.0, 620.0));
  EXPECT_TRUE(board->spec.always_on_top);
  EXPECT_FALSE(board->spec.focused);

  windows().clear_log();
  EXPECT_EQ(call("board_ready")->at("card"), (json{{"title", "Atoms"}}));
  EXPECT_EQ(windows().log(),
            (Log{"physical_size board 960 620", "position board 124 114", "show board"}));

  // The command that closes windows belongs to another table, so it needs its own dispatcher,
  // again on the same core.
  CommandTable closing;
  add_window_commands(closing);
  Dispatcher windows_dispatcher{std::move(closing), testing::fake_services(screen)};
  windows_dispatcher.manage(core);
  // For the board, hiding means destroying; the check after it relies on the window being gone and
  // not merely invisible.
  ASSERT_TRUE(call_through(windows_dispatcher, "hide_window", {{"label", "board"}}).ok());
  EXPECT_FALSE(windows().exists("board"));
  // Without this the first build would still be in the log and the count below would be 2.
  windows().clear_log();
  ASSERT_TRUE(call("show_whiteboard").ok());
  EXPECT_EQ(builds_of("board"), 1);
  EXPECT_TRUE(windows().exists("board"));
}

TEST_F(BoardCommandsTest, OpenStudioFocusesOrBuildsAndReportsTheOpening) {
  // A failed build has to pass its text to the caller, send no usage event and clear the opening
  // flag, so that the next call can try again.
  windows().fail_builds("The display went away.");
  auto failed = call("open_studio");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "The display went away.");
  EXPECT_TRUE(usage().empty());
  EXPECT_FALSE(core->studio_opening);

  windows().fail_builds(std::nullopt);
  ASSERT_TRUE(call("open_studio").ok());
  EXPECT_EQ(builds_of("studio"), 1);
  EXPECT_TRUE(windows().window("studio")->visible);
  EXPECT_EQ(usage(), (std::vector<json>{{{"kind", "studio"}, {"topic", "open"}}}));

  // A studio that exists is not built again. It is shown, restored and focused, in that order, and
  // the number of usage events stays at one: only the build counts as an opening.
  windows().minimise("studio");
  windows().clear_log();
  ASSERT_TRUE(call("open_studio").ok());
  EXPECT_EQ(windows().log(), (Log{"show studio", "unminimise studio", "focus studio"}));
  EXPECT_EQ(usage().size(), 1u);
}

// A drawn answer opens the studio while the user clicks Whiteboard.
TEST_F(BoardCommandsTest, TwoRacingRequestsBuildOneStudio) {
  App app = desktop.app();
  // Wraps the same fake windows, so builds still show up in windows().log() while the slower build
  // gives the two requests time to overlap.
  app.windows = std::make_shared<testing::SlowBuildWindows>(desktop.windows);
  core = Core::create(app, {.server_base = server_->base_url(), .access_key = "k"});
  core->prefs.with([](Config& c) { c.share_usage = false; });
  dispatcher.manage(core);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    windows().destroy("studio");
    windows().clear_log();
    // Both threads count down and wait, so neither request begins before the other thread is
    // ready.
    std::latch start(2);
    std::thread drawn([&] {
      start.arrive_and_wait();
      show_studio_window(core);
    });
    start.arrive_and_wait();
    auto reply = call("open_studio");
    // The thread is joined before the wait. The other way round, the flag could be read before
    // that thread had set it.
    drawn.join();
    wait_for_studio_opener();
    EXPECT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(builds_of("studio"), 1);
    // Stops at the first failing round, so that one fault is not reported 40 times.
    if (HasFailure()) break;
  }
}

TEST_F(BoardCommandsTest, TwoRacingOpenStudioCallsCountOneOpening) {
  App app = desktop.app();
  app.windows = std::make_shared<testing::SlowBuildWindows>(desktop.windows);
  core = Core::create(app, {.server_base = server_->base_url(), .access_key = "k"});
  dispatcher.manage(core);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    windows().destroy("studio");
    windows().clear_log();
    // Drops what earlier rounds sent, so the one usage event expected below belongs to this round.
    server_->clear_requests();
    std::latch start(2);
    // Starts out as a failure, so the check below passes only if the second call has really
    // replied. It is read only after the join.
    CommandReply other = fail("not run");
    std::thread second([&] {
      start.arrive_and_wait();
      other = call("open_studio");
    });
    start.arrive_and_wait();
    auto reply = call("open_studio");
    second.join();
    EXPECT_TRUE(reply.ok() && other.ok());
    EXPECT_EQ(builds_of("studio"), 1);
    // Both callers are told that it worked, but only the one whose call built the studio reports
    // an opening.
    EXPECT_EQ(usage(), (std::vector<json>{{{"kind", "studio"}, {"topic", "open"}}}));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace mentovo
