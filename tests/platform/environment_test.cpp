#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include "platform/process.hpp"

namespace mentovo {
namespace {

// The process started with the key in its environment; the kernel keeps that
// first block, which /proc/PID/environ shows to every process of the user's.
TEST(Environment, ATakenVariableLeavesNoTraceAChildCanRead) {
  const std::string key = "mentovo-probe-key-7c1f";
  ProcessOptions options;
  options.argv = {MENTOVO_ENVIRON_PROBE};
  options.env = {{"MENTOVO_ACCESS_KEY", key}, {"MENTOVO_PROBE_KEPT", "kept"}};
  options.time_limit = std::chrono::seconds(20);
  auto probe = Process::start(options);
  ASSERT_TRUE(probe) << probe.error();
  const ProcessExit exit = probe->wait();
  ASSERT_EQ(exit.code, 0) << exit.output;
  const std::string taken = "taken " + key + "\n";
  ASSERT_TRUE(exit.output.starts_with(taken)) << exit.output;
  const std::string environ_seen = exit.output.substr(taken.size());
  EXPECT_NE(environ_seen.find("MENTOVO_PROBE_KEPT=kept"), std::string::npos)
      << "the child read nothing";
  EXPECT_EQ(environ_seen.find(key), std::string::npos);
  EXPECT_EQ(environ_seen.find("MENTOVO_ACCESS_KEY"), std::string::npos);
}

TEST(Environment, AVariableNotSetIsNone) {
  EXPECT_FALSE(take_environment_variable("MENTOVO_NEVER_SET_VARIABLE").has_value());
}

}  // namespace
}  // namespace mentovo
