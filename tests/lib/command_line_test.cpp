#include "lib/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/server_access.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo {
namespace {

struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

Outcome run_job(std::vector<std::string_view> args, const std::string& input,
                fake::MemorySecrets& secrets) {
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome o;
  o.status = command_line_job(args, in, out, err, secrets);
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
    const std::string& said = c.status == 0 ? o.out : o.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // The key itself is never echoed.
    EXPECT_EQ((o.out + o.err).find("sk-live-123"), std::string::npos);
  }
}

TEST(CommandLine, UnknownArgumentsShowTheUsage) {
  fake::MemorySecrets secrets;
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
