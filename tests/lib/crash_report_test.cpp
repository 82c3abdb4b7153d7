#include "lib/crash_report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/standin_core.hpp"
#include "core/core.hpp"
#include "lib/error_report.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class CrashReportTest : public StandinCoreTest {
 protected:
  ErrorReporter reporter;
};

TEST_F(CrashReportTest, ThePreviousCrashIsReportedOnceAndOnlyWhenSharing) {
  auto path = *crash_file_path(*desktop.folders);
  const std::string line = "panicked at src/x.cpp:9: the lock was poisoned";

  core->prefs.with([](Config& c) { c.share_usage = false; });
  ASSERT_TRUE(files::write_atomic(path, line).ok());
  report_previous_crash(*core, reporter, path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(events().empty());

  core->prefs.with([](Config& c) { c.share_usage = true; });
  ASSERT_TRUE(files::write_atomic(path, line).ok());
  report_previous_crash(*core, reporter, path);
  report_previous_crash(*core, reporter, path);
  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (json{{"kind", "crash"}, {"app", "core"}, {"note", line}, {"v", "1.9.13"}}));

  // An empty crash file is deleted and sends nothing.
  ASSERT_TRUE(files::write_atomic(path, "").ok());
  report_previous_crash(*core, reporter, path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(events().size(), 1u);
}

// Each report goes to the server of the Core it is about, even when an
// earlier Core of the process reported first.
TEST_F(CrashReportTest, AReportGoesToItsOwnCoresServer) {
  fake::FakeDesktop elsewhere;
  auto earlier =
      Core::create(elsewhere.app(), {.server_base = "https://127.0.0.1:9", .access_key = "k"});
  earlier->prefs.with([](Config& c) { c.share_usage = true; });
  send_error_report(*earlier, reporter, "error", "panel", "first");
  elsewhere.runtime->tasks.wait_idle();

  core->prefs.with([](Config& c) { c.share_usage = true; });
  send_error_report(*core, reporter, "error", "panel", "second");
  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["note"], "second");
}

}  // namespace
}  // namespace mentovo
