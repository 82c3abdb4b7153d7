#include "core/usage_report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "../support/standin_core.hpp"
#include "core/core.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

using UsageTest = StandinCoreTest;

TEST_F(UsageTest, SharingOffSendsNothing) {
  core->prefs.with([](Config& c) { c.share_usage = false; });
  feedback(*core, 1, "q");
  report_usage(*core, "ask", "q");
  EXPECT_TRUE(events().empty());
}

TEST_F(UsageTest, RatingsTopicsAndApps) {
  core->active_window.replace(WindowInfo{1, "Report.xlsx", 10, "excel", {}});
  // One at a time: the posts run on a pool and could overtake each other.
  auto one = [&](auto report) {
    report();
    desktop.runtime->tasks.wait_idle();
  };
  // Only the sign of a rating is kept: 5 is sent as 1 and -3 as -1. Zero becomes a "feedback"
  // event with a null rating.
  one([&] { feedback(*core, 5, "why is the sky blue"); });
  one([&] { feedback(*core, -3, "q2"); });
  one([&] { feedback(*core, 0, std::string(500, 't')); });
  one([&] { report_usage(*core, "ask", "my key sk-abcdefghijklmnop"); });
  auto got = events();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (json{{"kind", "rating"},
                          {"topic", "why is the sky blue"},
                          {"app", "excel"},
                          {"rating", 1},
                          {"v", "1.9.13"}}));
  EXPECT_EQ(got[1]["rating"], -1);
  EXPECT_EQ(got[2]["kind"], "feedback");
  EXPECT_EQ(got[2]["rating"], nullptr);
  // A long topic is cut to 160 characters, while one that holds a key is blanked completely and
  // the event still goes out.
  EXPECT_EQ(got[2]["topic"], std::string(160, 't'));
  EXPECT_EQ(got[3]["topic"], "");
}

TEST_F(UsageTest, NoWindowOrAPrivateWindowNamesNoApp) {
  report_usage(*core, "ask", "a");
  desktop.runtime->tasks.wait_idle();
  // A password manager's window is reported just like no window at all, with an empty app name.
  core->active_window.replace(WindowInfo{1, "Vault", 10, "keepassxc", {}});
  report_usage(*core, "ask", "b");
  auto got = events();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["app"], "");
  EXPECT_EQ(got[1]["app"], "");
}

}  // namespace
}  // namespace mentovo
