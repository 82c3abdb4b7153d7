#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "lib/command_table.hpp"
#include "lib_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// A small table that shows the dispatcher's own rules.
CommandTable probe_table(std::atomic<int>& asks) {
  CommandTable t;
  t.push_back({"ask", CommandKind::kTask, [&asks](CommandContext& c) -> Result<json> {
                 auto text = c.args.string("text");
                 if (!text) return fail(text.error());
                 auto files = c.args.optional_array("files");
                 if (!files) return fail(files.error());
                 ++asks;
                 return json(nullptr);
               }});
  t.push_back({"feedback", CommandKind::kSync, [](CommandContext& c) -> Result<json> {
                 auto rating = c.args.i32("rating");
                 if (!rating) return fail(rating.error());
                 return json(*rating);
               }});
  t.push_back({"boom", CommandKind::kSync,
               [](CommandContext&) -> Result<json> { throw std::runtime_error("broken"); }});
  t.push_back({"later", CommandKind::kAsync, [](CommandContext& c) -> Result<json> {
                 auto on = c.args.boolean("on");
                 if (!on) return fail(on.error());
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
  Dispatcher dispatcher{probe_table(asks)};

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
    if (ok) EXPECT_EQ(r.value(), "ov1");
  }
}

TEST(CommandTable, NamesAreUniqueAndKnown) {
  Dispatcher table(make_command_table());
  EXPECT_EQ(table.size(), 22u);
}

}  // namespace
}  // namespace mentovo
