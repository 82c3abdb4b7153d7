/*
 * Sends commands through the dispatcher and the real command table and checks their effect on the
 * fake windows, the shared core and the settings file. The fixture supplies the core and services;
 * call sends one command under a window's label and waits for its reply. Commands that change
 * settings reply from the writer thread, after the save has succeeded or failed, so a test may
 * read the file as soon as call returns. Calling dispatch directly, without waiting, is how the
 * order of quick saves is tested.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>

#include "core/config_file.hpp"
#include "core/skills_store.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"
#include "lib_fixture.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class CommandsTest : public ::testing::Test, public testing::ShellFixture {
 protected:
  // The services come from a base class, and bases are built before members, so they exist by the
  // time the dispatcher takes them.
  Dispatcher dispatcher{make_command_table(), services};
  CommandsTest() { dispatcher.manage(core); }

  // Commands that write reply from the writer thread: the call waits.
  CommandReply call(const std::string& name, json args, const std::string& window = "panel") {
    // The callback refers to this local promise, which stays alive because the function blocks on
    // the future. A second reply would make set_value throw, and a reply that never came would
    // hang the test.
    std::promise<CommandReply> got;
    dispatch(dispatcher, {name, std::move(args), window},
             [&](CommandReply r) { got.set_value(std::move(r)); });
    return got.get_future().get();
  }
};

TEST_F(CommandsTest, HideWindowByLabel) {
  for (const char* label : {"panel", "studio", "board", "handmouse", "ov0"}) add_window(label);
  core->studio_wanted = true;
  for (const char* label : {"panel", "studio", "board", "handmouse", "nothing"}) {
    // A label without a window is answered like the others, with null and no error.
    EXPECT_EQ(call("hide_window", {{"label", label}}).value(), nullptr);
  }
  // Hiding differs by label: the panel is minimised but stays visible, the studio and the board
  // are closed, and handmouse is hidden but kept. Closing the studio also clears studio_wanted.
  // ov0 was never named and must be untouched.
  EXPECT_TRUE(windows.window("panel")->minimised);
  EXPECT_TRUE(windows.window("panel")->visible);
  EXPECT_FALSE(windows.exists("studio"));
  EXPECT_FALSE(windows.exists("board"));
  EXPECT_FALSE(core->studio_wanted);
  EXPECT_FALSE(windows.window("handmouse")->visible);
  EXPECT_TRUE(windows.window("ov0")->visible);
}

TEST_F(CommandsTest, MinimiseWindowByLabel) {
  add_window("studio");
  add_window("board");
  for (const char* label : {"studio", "nothing"}) {
    // The caller is the studio each time, so it is the label argument, not the caller, that picks
    // the window.
    EXPECT_EQ(call("minimise_window", {{"label", label}}, "studio").value(), nullptr);
  }
  EXPECT_TRUE(windows.window("studio")->minimised);
  EXPECT_TRUE(windows.exists("studio"));
  EXPECT_FALSE(windows.window("board")->minimised);
  // A missing label is an error; it does not fall back to the window that made the call.
  EXPECT_FALSE(call("minimise_window", json::object(), "studio").ok());
}

TEST_F(CommandsTest, HandStateIsTrueWhileTheWindowExistsEvenHidden) {
  EXPECT_EQ(call("hand_state", json::object()).value(), false);
  add_window("handmouse", false);
  EXPECT_EQ(call("hand_state", json::object()).value(), true);
}

TEST_F(CommandsTest, OverlayReadyFollowsPenAndHiddenState) {
  add_window("ov0", false);
  add_window("o", false);
  // With everything hidden, a page that reports itself ready must not bring its window up.
  core->all_hidden = true;
  EXPECT_TRUE(call("overlay_ready", json::object(), "ov0").ok());
  EXPECT_FALSE(windows.window("ov0")->visible);
  // A page that loaded needs the pointer's place, hidden or not.
  EXPECT_TRUE(core->cursor_wanted.take());
  core->all_hidden = false;
  // The label "o" is not that of an overlay, so the command succeeds but neither shows the window
  // nor asks for the pointer's place. take lowered the flag just before, so a raised flag would be
  // this call's doing.
  EXPECT_TRUE(call("overlay_ready", json::object(), "o").ok());
  EXPECT_FALSE(windows.window("o")->visible);
  EXPECT_FALSE(core->cursor_wanted.raised());
  EXPECT_TRUE(call("overlay_ready", json::object(), "ov0").ok());
  EXPECT_TRUE(windows.window("ov0")->visible);
  EXPECT_TRUE(core->cursor_wanted.take());
  // With the pen off, clicks must pass through the overlay to what lies beneath; with the pen on,
  // the overlay has to catch them to draw.
  EXPECT_TRUE(windows.window("ov0")->click_through);
  core->pen_mode = true;
  EXPECT_TRUE(call("overlay_ready", json::object(), "ov0").ok());
  EXPECT_FALSE(windows.window("ov0")->click_through);
}

TEST_F(CommandsTest, OnlyAnOverlayPageIsPaintedAfresh) {
  add_window("ov0", true);
  add_window("panel", true);
  // Drops what adding the windows logged, so the comparison below sees only the painting.
  windows.clear_log();
  EXPECT_TRUE(call("overlay_afresh", json::object(), "panel").ok());
  EXPECT_TRUE(call("overlay_afresh", json::object(), "ov0").ok());
  EXPECT_EQ(windows.log(), std::vector<std::string>{"paint_afresh ov0"});
}

TEST_F(CommandsTest, CompanionPlacesReachADesktopThatDrawsThem) {
  add_window("ov0", true);
  // Position, size and mood are out of range on purpose, to show how each is held: y goes from 2e9
  // to 1e6, size from 1e4 to 256, and the mood from 40 characters to 32.
  json place = {
      {"shown", true}, {"x", 340.5},   {"y", 2e9}, {"size", 1e4}, {"mood", std::string(40, 'm')},
      {"mouth", 0.4},  {"still", true}};
  // Not drawn by the desktop: the page draws its mascot itself.
  EXPECT_EQ(call("companion", place, "ov0").value(), json({{"drawn", false}}));
  EXPECT_FALSE(windows.companion("ov0"));
  windows.draw_companion(true);
  // The panel gets the same answer as a desktop that does not draw, since only an overlay may
  // place the companion.
  EXPECT_EQ(call("companion", place, "panel").value(), json({{"drawn", false}}));
  EXPECT_EQ(call("companion", place, "ov0").value(), json({{"drawn", true}}));
  auto got = windows.companion("ov0");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->shown);
  EXPECT_EQ(got->x, 340.5);
  EXPECT_EQ(got->y, 1e6);  // held within reach of any screen
  EXPECT_EQ(got->size, 256);
  EXPECT_EQ(got->mood.size(), 32u);
  EXPECT_EQ(got->mouth, 0.4);
  EXPECT_TRUE(got->still);
  // Hiding needs no position, while showing with a text for x is an argument error.
  EXPECT_TRUE(call("companion", {{"shown", false}}, "ov0").ok());
  EXPECT_FALSE(windows.companion("ov0")->shown);
  EXPECT_FALSE(call("companion", {{"shown", true}, {"x", "left"}, {"y", 1}}, "ov0").ok());
}

TEST_F(CommandsTest, AgentConfirmAnswersTheWaitingQuestionOnce) {
  // The core holds the sending end and the test keeps the receiving end, as the code that asked
  // the question would.
  auto [sender, receiver] = OneShot<bool>::make();
  core->pending_confirm.replace(PendingConfirm{std::move(sender)});
  EXPECT_EQ(call("agent_confirm", {{"ok", true}}).value(), nullptr);
  // The answer was sent by the call above, so this wait returns at once.
  EXPECT_EQ(receiver.wait(), true);
  // The first answer took the question out of the core. A later one finds nothing to answer, and
  // is still no error.
  EXPECT_EQ(call("agent_confirm", {{"ok", false}}).value(), nullptr);
  EXPECT_FALSE(core->pending_confirm.with([](auto& s) { return s.has_value(); }));
}

TEST_F(CommandsTest, McpPermStoresTheFirst100Characters) {
  EXPECT_EQ(call("mcp_perm", {{"tool", "a.b"}, {"perm", "Allow"}}).error(), "ask, allow or deny");
  // "srv." and 146 letters make 150 characters, so the stored name must lose the last 50.
  std::string tool = "srv." + std::string(146, 'x');
  EXPECT_TRUE(call("mcp_perm", {{"tool", tool}, {"perm", "deny"}}).ok());
  auto perms = core->prefs.copy().mcp_perms;
  ASSERT_EQ(perms.size(), 1u);
  EXPECT_EQ(perms.begin()->first, tool.substr(0, 100));
  EXPECT_EQ(perms.begin()->second, "deny");
  // The file is read back to show that memory and disk agree, down to the shortened name.
  auto saved = config_from_text(*files::read(*config_path(*desktop.folders)));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->mcp_perms, perms);
}

TEST_F(CommandsTest, McpPermKeepsAtMost500ToolsButAListedOneCanChange) {
  core->prefs.with([](Config& c) {
    // Fills in 499 tools directly, so the next command stores the 500th, the last that fits.
    for (int i = 0; i < 499; ++i) c.mcp_perms["srv.t" + std::to_string(i)] = "allow";
  });
  ASSERT_TRUE(call("mcp_perm", {{"tool", "srv.last"}, {"perm", "ask"}}).ok());
  EXPECT_EQ(call("mcp_perm", {{"tool", "srv.one-more"}, {"perm", "allow"}}).error(),
            "Mentovo keeps at most 500 tool permissions, so this one was not stored.");
  // Changing a tool already on the list adds no entry, so it works at the limit.
  EXPECT_TRUE(call("mcp_perm", {{"tool", "srv.t7"}, {"perm", "deny"}}).ok());
  auto perms = core->prefs.copy().mcp_perms;
  EXPECT_EQ(perms.size(), 500u);
  EXPECT_EQ(perms.at("srv.t7"), "deny");
  EXPECT_FALSE(perms.contains("srv.one-more"));
}

TEST_F(CommandsTest, SetPrefsTakesAnyValueAndChangesNothingForOneThatIsNoObject) {
  ASSERT_TRUE(call("set_prefs", {{"prefs", {{"name", "Ada"}}}}).ok());
  for (const json& prefs :
       {json("name"), json(5), json(nullptr), json::array({"name", "Bo"}), json(true)}) {
    // The reply is the full settings view even when nothing was changed, so the name stored above
    // must still be in it.
    auto view = call("set_prefs", {{"prefs", prefs}});
    ASSERT_TRUE(view.ok()) << prefs.dump() << ": " << view.error();
    EXPECT_EQ(view.value()["name"], "Ada") << prefs.dump();
  }
}

TEST_F(CommandsTest, AFailedSettingsSaveIsTheCallersError) {
  // Must be stored while saving still works, so that the toggle and remove rows below have a skill
  // to act on.
  ASSERT_TRUE(call("skill_add", {{"name", "a.md"}, {"text", "# Alpha\nFirst recipe here"}}).ok());
  // A file where the configuration folder should be: every save fails, also for root.
  const std::filesystem::path dir = config_path(*desktop.folders)->parent_path();
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(files::write_atomic(dir, "not a folder").ok());
  const std::pair<const char*, json> writers[] = {
      {"set_prefs", {{"prefs", {{"name", "Ada"}}}}},
      {"mcp_perm", {{"tool", "a.b"}, {"perm", "deny"}}},
      {"skill_add", {{"name", "b.md"}, {"text", "# Beta\nSecond recipe here"}}},
      {"skill_toggle", {{"id", "my-alpha"}, {"on", false}}},
      {"skill_remove", {{"id", "my-alpha"}}},
      {"board_layout", {{"size", "l"}}},
  };
  for (const auto& [name, args] : writers) {
    CommandReply reply = call(name, args);
    ASSERT_FALSE(reply.ok()) << name;
    // The check stops at the bracket, after which the system's own reason follows.
    EXPECT_TRUE(reply.error().starts_with("Couldn't save your settings (")) << reply.error();
  }
}

TEST_F(CommandsTest, QuickSettingsSavesLandInCallOrder) {
  // The callbacks run on the writer thread while the test thread goes on, hence the atomic.
  std::atomic<int> replies{0};
  for (int i = 0; i < 30; ++i) {
    // Does not wait for each reply, so up to 30 saves can be queued at once and an order mistake
    // has a chance to show.
    dispatch(dispatcher,
             {"set_prefs", json{{"prefs", {{"name", "n" + std::to_string(i)}}}}, "panel"},
             [&](CommandReply r) {
               EXPECT_TRUE(r.ok());
               ++replies;
             });
  }
  // Has to come before the count is read and before the local counter goes away, since the
  // callbacks refer to it.
  desktop.runtime->writes.wait_idle();
  EXPECT_EQ(replies, 30);
  auto saved = config_from_text(*files::read(*config_path(*desktop.folders)));
  ASSERT_TRUE(saved);
  // The last call must win on disk and in memory alike; saves written out of order would leave an
  // older name in the file.
  EXPECT_EQ(saved->name, "n29");
  EXPECT_EQ(core->prefs.copy().name, "n29");
}

TEST_F(CommandsTest, QuitStopAllAndSettings) {
  auto seq = core->request_seq.load();
  EXPECT_EQ(call("stop_all", json::object()).value(), nullptr);
  // Stopping raises the request number by exactly one.
  EXPECT_EQ(core->request_seq.load(), seq + 1);
  EXPECT_TRUE(call("get_config", json::object()).value().is_object());
  EXPECT_EQ(call("set_prefs", json::object()).error(),
            "invalid args `prefs` for command `set_prefs`: command set_prefs missing required key "
            "prefs");
  EXPECT_EQ(call("set_prefs", {{"prefs", {{"name", "Ada"}}}}).value()["name"], "Ada");
  EXPECT_EQ(call("quit", json::object()).value(), nullptr);
  // The fake records the exit code instead of ending the process, so the test can go on to read
  // it.
  EXPECT_EQ(windows.exit_code(), 0);
}

TEST_F(CommandsTest, PenAndStudioScene) {
  EXPECT_EQ(call("studio_scene", json::object()).value(), nullptr);
  core->board_scene.replace(json{{"title", "t"}});
  EXPECT_EQ(call("studio_scene", json::object()).value(), (json{{"title", "t"}}));
  EXPECT_TRUE(call("pen", {{"on", true}}).ok());
  EXPECT_TRUE(core->pen_mode);
  // While the pen is on, the Escape key is held by the program; the same command sets both.
  EXPECT_TRUE(windows.escape_held());
}

}  // namespace
}  // namespace mentovo

namespace mentovo {
namespace {

TEST_F(CommandsTest, StateCommandsReadTheirArgumentsAndPassOnFailures) {
  // The second pair has one element instead of two. The whole seed is refused before anything
  // changes, so the tab is still t1 afterwards.
  EXPECT_EQ(call("switch_tab", {{"id", "t2"}, {"seed", {{"q", "a"}, {"q2"}}}}).error(),
            "invalid args `seed` for command `switch_tab`: invalid type: array, expected a tuple "
            "of size 2");
  EXPECT_EQ(core->tab_id.copy(), "t1");
  // The nested json::array calls are needed because the library would read a plain braced pair of
  // strings as an object with the key "q".
  EXPECT_EQ(
      call("switch_tab", {{"id", "t2"}, {"seed", json::array({json::array({"q", "a"})})}}).value(),
      nullptr);
  EXPECT_EQ(core->tab_id.copy(), "t2");
  EXPECT_EQ(core->chat_history.copy(), (ChatHistory{{"q", "a"}}));

  EXPECT_EQ(call("skill_add", {{"name", "x.md"}, {"text", ""}}).error(), kSkillNotASkill);
  EXPECT_TRUE(call("skills_list", json::object()).ok());
  // The wrong topic is refused although the rating is fine, and the message names the value that
  // was found. The call below shows that a negative rating is accepted.
  EXPECT_EQ(call("feedback", {{"rating", 5}, {"topic", 7}}).error(),
            "invalid args `topic` for command `feedback`: invalid type: integer `7`, expected a "
            "string");
  EXPECT_EQ(call("feedback", {{"rating", -3}, {"topic", "chat"}}).value(), nullptr);
}

}  // namespace
}  // namespace mentovo
