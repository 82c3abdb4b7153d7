#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lib/command_table.hpp"
#include "lib_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// A small table that shows the dispatcher's own rules.
CommandTable probe_table(std::atomic<int>& asks) {
  CommandTable t;
  t.push_back({"ask", CommandKind::kTask, [&asks](CommandContext& c) -> Result<json> {
                 MENTOVO_TRY(text, c.args.string("text"));
                 MENTOVO_TRY(files, c.args.optional_array("files"));
                 ++asks;
                 return json(nullptr);
               }});
  t.push_back({"feedback", CommandKind::kSync, [](CommandContext& c) -> Result<json> {
                 MENTOVO_TRY(rating, c.args.i32("rating"));
                 return json(*rating);
               }});
  t.push_back({"boom", CommandKind::kSync,
               [](CommandContext&) -> Result<json> { throw std::runtime_error("broken"); }});
  t.push_back({"later", CommandKind::kAsync, [](CommandContext& c) -> Result<json> {
                 MENTOVO_TRY(on, c.args.boolean("on"));
                 return json(c.window);
               }});
  return t;
}

struct Replies {
  std::vector<CommandReply> got;
  ReplyFn fn() {
    return [this](CommandReply r) { got.push_back(std::move(r)); };
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  testing::ShellFixture shell;
  std::atomic<int> asks{0};
  Dispatcher dispatcher{probe_table(asks), shell.services};

  CommandReply call(const std::string& name, std::optional<json> args) {
    Replies replies;
    dispatch(dispatcher, {name, std::move(args), "panel"}, replies.fn());
    EXPECT_EQ(replies.got.size(), 1u) << name;
    return replies.got.empty() ? CommandReply(fail("no reply")) : replies.got.front();
  }
};

TEST_F(DispatcherTest, BeforeSetupEveryKnownCommandGetsStateNotManaged) {
  auto r = call("ask", json{{"text", "hi"}});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("state not managed"), std::string::npos);
  EXPECT_EQ(call("Ask", json::object()).error(), "Command Ask not found");
  EXPECT_EQ(asks, 0);
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  dispatcher.manage(shell.core);
  for (const char* name : {"Ask", " ask", "ask ", "askk", "", "ASK", "Get_config"}) {
    auto r = call(name, json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Command " + std::string(name) + " not found");
  }
  EXPECT_EQ(asks, 0);
}

TEST_F(DispatcherTest, ArgumentFailuresNameKeyAndCommand) {
  dispatcher.manage(shell.core);
  struct Case {
    const char* name;
    std::optional<json> args;
    const char* text;
  };
  const Case cases[] = {
      {"ask", json::object(),
       "invalid args `text` for command `ask`: command ask missing required key text"},
      {"ask", json{{"text", nullptr}},
       "invalid args `text` for command `ask`: command ask missing required key text"},
      {"ask", json{{"text", "hi"}, {"files", "x"}},
       "invalid args `files` for command `ask`: invalid type: string \"x\", expected a sequence"},
      {"ask", json{{"text", true}},
       "invalid args `text` for command `ask`: invalid type: boolean `true`, expected a string"},
      {"feedback", json{{"rating", 1.5}},
       "invalid args `rating` for command `feedback`: invalid type: floating point `1.5`, "
       "expected i32"},
      {"feedback", json{{"rating", 4294967296LL}},
       "invalid args `rating` for command `feedback`: invalid value: integer `4294967296`, "
       "expected i32"},
      {"ask", std::nullopt,
       "invalid args `text` for command `ask`: command ask expected a value for key text but the "
       "call used a bytes payload"},
  };
  for (const auto& c : cases) {
    auto r = call(c.name, c.args);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.text);
  }
  EXPECT_EQ(asks, 0);
}

TEST_F(DispatcherTest, OptionalArgumentsAcceptMissingAndNull) {
  dispatcher.manage(shell.core);
  EXPECT_TRUE(call("ask", json{{"text", "a"}}).ok());
  EXPECT_TRUE(call("ask", json{{"text", "a"}, {"files", nullptr}}).ok());
  EXPECT_TRUE(call("ask", json{{"text", "a"}, {"files", json::array({1, "x"})}}).ok());
  EXPECT_EQ(asks, 3);
  EXPECT_EQ(call("feedback", json{{"rating", -2147483648LL}}).value(), -2147483648LL);
}

TEST_F(DispatcherTest, AnExceptionBecomesTheFailureReply) {
  dispatcher.manage(shell.core);
  auto r = call("boom", json::object());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "broken");
}

TEST_F(DispatcherTest, AsyncCommandsReplyOnceFromAWorkerWithTheirArgumentErrors) {
  dispatcher.manage(shell.core);
  for (auto [args, ok] : {std::pair{json{{"on", true}}, true}, std::pair{json::object(), false}}) {
    std::promise<CommandReply> reply;
    auto got = reply.get_future();
    std::atomic<int> count{0};
    EXPECT_TRUE(dispatcher.invoke({"later", args, "ov1"}, [&](CommandReply r) {
      ++count;
      reply.set_value(std::move(r));
    }));
    auto r = got.get();
    shell.desktop.runtime->tasks.wait_idle();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(r.ok(), ok);
    if (ok) {
      EXPECT_EQ(r.value(), "ov1");
    }
  }
}

TEST_F(DispatcherTest, WriteCommandsRunOffTheCallingThreadOneAtATimeInCallOrder) {
  std::mutex m;
  std::vector<int> ran;
  std::vector<CommandReply> replies;
  std::set<std::thread::id> threads;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  CommandTable table;
  table.push_back({"save", CommandKind::kWrite, [&](CommandContext& c) -> Result<json> {
                     if (running.fetch_add(1) > 0) overlapped = true;
                     auto n = c.args.i32("n");
                     {
                       std::lock_guard<std::mutex> g(m);
                       ran.push_back(*n);
                       threads.insert(std::this_thread::get_id());
                     }
                     running.fetch_sub(1);
                     return json(*n);
                   }});
  Dispatcher writer(std::move(table), shell.services);
  writer.manage(shell.core);
  std::vector<int> asked;
  for (int n = 0; n < 50; ++n) {
    asked.push_back(n);
    dispatch(writer, {"save", json{{"n", n}}, "panel"}, [&](CommandReply r) {
      std::lock_guard<std::mutex> g(m);
      replies.push_back(std::move(r));
    });
  }
  shell.desktop.runtime->writes.wait_idle();
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(ran, asked);
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  ASSERT_EQ(replies.size(), asked.size());
  for (int n : asked) EXPECT_EQ(replies[static_cast<std::size_t>(n)].value(), n);
}

TEST_F(DispatcherTest, LongWaitsHoldNoTaskWorker) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  CommandTable table = probe_table(asks);
  table.push_back({"wait", CommandKind::kBlocking, [released](CommandContext&) -> Result<json> {
                     released.wait();
                     return json(true);
                   }});
  Dispatcher d(std::move(table), shell.services);
  d.manage(shell.core);
  std::atomic<int> waited{0};
  // As many waits as there are task workers, and more.
  for (int i = 0; i < 6; ++i)
    dispatch(d, {"wait", json::object(), "handmouse"}, [&](CommandReply) { ++waited; });
  std::promise<CommandReply> later;
  auto got = later.get_future();
  dispatch(d, {"later", json{{"on", true}}, "panel"},
           [&](CommandReply r) { later.set_value(std::move(r)); });
  const bool answered = got.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(answered);
  EXPECT_EQ(waited, 0);
  release.set_value();
  shell.desktop.runtime->blocking.wait_idle();
  EXPECT_EQ(waited, 6);
  if (answered) {
    EXPECT_EQ(got.get().value(), "panel");
  }
}

// The table holds exactly these commands: one added or gone shows here.
TEST(CommandTable, HoldsExactlyTheKnownCommands) {
  static const std::set<std::string> kNames = {"ask",
                                               "quit",
                                               "stop_all",
                                               "get_config",
                                               "set_prefs",
                                               "guide_next",
                                               "guide_repeat",
                                               "warm_up",
                                               "memory",
                                               "feedback",
                                               "switch_tab",
                                               "close_tab",
                                               "skills_list",
                                               "skill_add",
                                               "skill_remove",
                                               "skill_toggle",
                                               "skill_frame",
                                               "skill_learn",
                                               "notes_save",
                                               "notes_folder",
                                               "notes_make",
                                               "update_check",
                                               "update_install",
                                               "report_error",
                                               "contact",
                                               "hide_window",
                                               "start_drag",
                                               "minimise_window",
                                               "studio_saved",
                                               "pen",
                                               "pen_region",
                                               "agent_confirm",
                                               "overlay_ready",
                                               "overlay_afresh",
                                               "companion",
                                               "open_link",
                                               "hand_state",
                                               "studio_scene",
                                               "board_layout",
                                               "board_ready",
                                               "blender_status",
                                               "mcp_perm",
                                               "code_folder",
                                               "transcribe",
                                               "dictate",
                                               "listen_clip",
                                               "speak_natural",
                                               "hand_control",
                                               "hand_mouse",
                                               "hand_laser",
                                               "hand_circle",
                                               "keyboard_toggle",
                                               "phone_pair",
                                               "phone_rtc",
                                               "remote_input",
                                               "lesson",
                                               "daily_card",
                                               "bot_reply",
                                               "helper_run",
                                               "create_content",
                                               "create_media",
                                               "create_save",
                                               "create_save_media",
                                               "create_open",
                                               "save_export",
                                               "read_handwriting",
                                               "studio_explain",
                                               "open_studio",
                                               "show_whiteboard",
                                               "board_card",
                                               "model3d",
                                               "blender_design",
                                               "blender_build",
                                               "mcp_get",
                                               "mcp_save",
                                               "code_run"};
  ASSERT_EQ(kNames.size(), 76u);
  CommandTable table = make_command_table();
  std::set<std::string> names;
  for (const auto& command : table) names.insert(command.name);
  EXPECT_EQ(names, kNames);
  EXPECT_EQ(table.size(), kNames.size());
  Dispatcher unique(std::move(table),
                    testing::no_desktop_services());  // a name listed twice ends the program
  EXPECT_EQ(unique.size(), 76u);
}

}  // namespace
}  // namespace mentovo
