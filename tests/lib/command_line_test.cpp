/*
 * Checks the job that runs when the program is started with arguments, using string streams and an
 * in-memory secret store. No status means there is no job and the program should start; 0 means
 * the key was stored, 1 that it was refused or could not be kept, and 2 that the arguments were
 * wrong. run_job gathers the status and both outputs so that each test can look at all three.
 */
#include "lib/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/server_access.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/terminal_echo.hpp"

namespace mentovo {
namespace {

struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

Outcome run_job(std::vector<std::string_view> args, const std::string& input,
                fake::MemorySecrets& secrets, TerminalEcho* terminal = nullptr) {
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome o;
  o.status = command_line_job(args, in, out, err, secrets, terminal);
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(CommandLine, NoArgumentsStartsTheProgram) {
  fake::MemorySecrets secrets;
  EXPECT_EQ(run_job({}, "", secrets).status, std::nullopt);
}

TEST(CommandLine, SetAccessKeyStoresTheLineFromStandardInput) {
  struct Case {
    std::string input;
    bool keyring;
    int status;
    std::optional<std::string> stored;
    std::string says;
  };
  // Only the first line counts, with spaces and the carriage return cut from its ends. A space
  // inside, a non-ASCII letter or 600 characters make it no key, and nothing is stored. The last
  // row has a good key but no keyring, which is also status 1.
  const std::vector<Case> cases = {
      {"sk-live-123\n", true, 0, "sk-live-123", "stored in the keyring"},
      {"  sk-live-123  \r\nsecond line\n", true, 0, "sk-live-123", "stored in the keyring"},
      {"", true, 1, std::nullopt, "No access key was given"},
      {"   \n", true, 1, std::nullopt, "No access key was given"},
      {"two words\n", true, 1, std::nullopt, "not an access key"},
      {"k\xC3\xA9y\n", true, 1, std::nullopt, "not an access key"},
      {std::string(600, 'k'), true, 1, std::nullopt, "not an access key"},
      {"sk-live-123\n", false, 1, std::nullopt, "No keyring (Secret Service)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    fake::MemorySecrets secrets;
    secrets.available = c.keyring;
    Outcome o = run_job({"--set-access-key"}, c.input, secrets);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(secrets.load(kAccessKeySecret), c.stored);
    // Success is told on standard output and a refusal on standard error, so the expected words
    // are searched for in one stream only.
    const std::string& said = c.status == 0 ? o.out : o.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // The key itself is never echoed.
    EXPECT_EQ((o.out + o.err).find("sk-live-123"), std::string::npos);
  }
}

// A terminal that records its echo switches and what was read while it was off.
class FakeTerminal final : public TerminalEcho {
 public:
  explicit FakeTerminal(bool terminal) : terminal_(terminal) {}
  bool is_terminal() const override { return terminal_; }
  void set_echo(bool on) override { switches.push_back(on); }
  std::vector<bool> switches;

 private:
  bool terminal_;
};

TEST(CommandLine, AKeyTypedAtATerminalIsAskedForAndNotEchoedWhileAPipeIsReadAsSent) {
  fake::MemorySecrets secrets;
  FakeTerminal tty(true);
  Outcome typed = run_job({"--set-access-key"}, "sk-typed-1\nnot read\n", secrets, &tty);
  EXPECT_EQ(typed.status, 0);
  EXPECT_EQ(secrets.load(kAccessKeySecret), "sk-typed-1");
  // The order matters: echo goes off before the key is read and comes back on, or the terminal
  // would stay silent after the job.
  EXPECT_EQ(tty.switches, (std::vector<bool>{false, true}));
  // Searching backwards from position 0 can match only at the start, so the prompt must be the
  // first thing written to standard error.
  EXPECT_EQ(typed.err.rfind("Access key (not shown as you type): ", 0), 0u) << typed.err;

  FakeTerminal pipe(false);
  Outcome piped = run_job({"--set-access-key"}, "sk-piped-2\n", secrets, &pipe);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(secrets.load(kAccessKeySecret), "sk-piped-2");
  // Input from a pipe has no echo to switch and nobody to ask, so neither a switch nor a prompt
  // may appear.
  EXPECT_TRUE(pipe.switches.empty());
  EXPECT_EQ(piped.err, "");
}

TEST(CommandLine, UnknownArgumentsShowTheUsage) {
  fake::MemorySecrets secrets;
  // A known option with an extra word is refused as a whole; the key waiting on the input is not
  // stored.
  for (std::vector<std::string_view> args :
       {std::vector<std::string_view>{"--nope"}, {"--set-access-key", "extra"}}) {
    Outcome o = run_job(args, "key\n", secrets);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("usage: mentovo"), std::string::npos);
  }
  EXPECT_EQ(secrets.load(kAccessKeySecret), std::nullopt);
}

}  // namespace
}  // namespace mentovo
