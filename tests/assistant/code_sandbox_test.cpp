// A question in Code mode whose answer carries a program: the program lands
// in the sandbox folder and on a code card, and `code_run` runs it under
// bubblewrap; a program on the deny list is shown with a warning and refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "ask_fixture.hpp"
#include "assistant/ask/ask_task.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"
#include "lib/sandbox_hooks.hpp"
#include "lib/services.hpp"
#include "platform/fake/fake_opener.hpp"
#include "platform/linux/bubblewrap_isolation.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Builds the two pieces of a chat reply: the spoken part and a JSON part whose mode is "answer"
// with the program nested under "code". The language is python whatever the file is called, so
// setup.exe below differs from an accepted program only in its name.
std::vector<std::string> code_answer(const std::string& file, const std::string& content) {
  json code{{"file", file}, {"lang", "python"}, {"content", content}};
  return {"<say>Here is a small program.</say>",
          "<json>" + json{{"mode", "answer"}, {"code", code}}.dump() + "</json>"};
}

class CodeSandboxTest : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    App app = desk.app();
    app.opener = opener;
    core = Core::create(app, {.server_base = server_->base_url(), .access_key = "k"});
    add_sandbox_hooks(services);
    shell_services->isolation = make_bubblewrap_isolation();
    dispatcher.manage(core);
  }

  std::vector<json> events_of(const std::string& type) {
    std::vector<json> out;
    for (const auto& e : events()) {
      if (e["type"] == type) out.push_back(e);
    }
    return out;
  }

  // Sends a command and blocks until its reply arrives. The promise accepts one value, so a second
  // reply would make set_value throw.
  CommandReply call(const std::string& name, json args) {
    std::promise<CommandReply> got;
    dispatch(dispatcher, {name, std::move(args), "panel"},
             [&](CommandReply r) { got.set_value(std::move(r)); });
    return got.get_future().get();
  }

  std::filesystem::path folder = desk.root / "Documents" / "Mentovo Sandbox";
  std::shared_ptr<fake::FakeOpener> opener = std::make_shared<fake::FakeOpener>();
  // Declared before the dispatcher because the dispatcher's initializer takes this pointer. Both
  // share one Services object, which is why the isolation set later in SetUp still reaches
  // code_run.
  std::shared_ptr<Services> shell_services = std::make_shared<Services>();
  Dispatcher dispatcher{make_command_table(), shell_services};
};

TEST_F(CodeSandboxTest, AProgramInTheAnswerIsShownOnACardAndRuns) {
  chat_reply(code_answer("hello.py", "print('hello from the sandbox')\n"));
  ask_task(core, services, "Code: write hello world in python", {});

  // The streamed front() is evaluated only when the expectation fails, so it never touches an
  // empty vector.
  EXPECT_TRUE(events_of("note").empty()) << events_of("note").front().dump();
  ASSERT_EQ(events_of("code").size(), 1u);
  // The whole event is compared, so an extra field fails too. A program with nothing to warn about
  // carries a null warning, not a missing one.
  EXPECT_EQ(events_of("code")[0], (json{{"type", "code"},
                                        {"file", "hello.py"},
                                        {"lang", "python"},
                                        {"content", "print('hello from the sandbox')\n"},
                                        {"warn", nullptr}}));
  EXPECT_TRUE(std::filesystem::exists(folder / "hello.py"));

  auto ran = call("code_run", {{"file", "hello.py"}});
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_EQ(ran.value(),
            (json{{"code", 0}, {"stdout", "hello from the sandbox\n"}, {"stderr", ""}}));

  EXPECT_EQ(call("code_folder", json::object()).value(), nullptr);
  EXPECT_EQ(opener->opened(), std::vector<std::string>{folder.string()});
}

TEST_F(CodeSandboxTest, AProgramOnTheDenyListIsWarnedAndRefused) {
  chat_reply(code_answer("tool.py", "import subprocess\nprint('x')\n"));
  ask_task(core, services, "Code: list my files", {});

  ASSERT_EQ(events_of("code").size(), 1u);
  // The card still appears for a refused program, with the reason in its warning. The refusal
  // itself comes from code_run as a failed reply with different wording.
  EXPECT_EQ(events_of("code")[0]["warn"],
            "This code contains \"subprocess\", so Mentovo won't run it.");
  auto ran = call("code_run", {{"file", "tool.py"}});
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error(),
            "I won't run this: it contains \"subprocess\", which can harm your computer.");
}

TEST_F(CodeSandboxTest, AFileNameThatIsNotAllowedBecomesANote) {
  chat_reply(code_answer("setup.exe", "print('x')\n"));
  ask_task(core, services, "Code: make an installer", {});

  // A bad file name drops the card altogether, and the user gets one note in its place.
  EXPECT_TRUE(events_of("code").empty());
  ASSERT_EQ(events_of("note").size(), 1u);
  EXPECT_EQ(events_of("note")[0]["text"], "Only simple file names like hello.py are allowed.");
}

}  // namespace
}  // namespace mentovo
