#include "lib/crash_report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/standin_core.hpp"
#include "core/core.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

using CrashReportTest = StandinCoreTest;

// One test for the whole run: the report limit counts every report of a process.
TEST_F(CrashReportTest, ThePreviousCrashIsReportedOnceAndOnlyWhenSharing) {
  auto path = *crash_file_path(*desktop.folders);
  const std::string line = "panicked at src/x.cpp:9: the lock was poisoned";

  core->prefs.with([](Config& c) { c.share_usage = false; });
  ASSERT_TRUE(files::write_atomic(path, line).ok());
  report_previous_crash(*core, path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(events().empty());

  core->prefs.with([](Config& c) { c.share_usage = true; });
  ASSERT_TRUE(files::write_atomic(path, line).ok());
  report_previous_crash(*core, path);
  report_previous_crash(*core, path);
  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (json{{"kind", "crash"}, {"app", "core"}, {"note", line}, {"v", "1.9.13"}}));

  // An empty crash file is deleted and sends nothing.
  ASSERT_TRUE(files::write_atomic(path, "").ok());
  report_previous_crash(*core, path);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(events().size(), 1u);
}

}  // namespace
}  // namespace mentovo
