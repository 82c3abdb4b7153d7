#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/core.hpp"
#include "lib/crash_report.hpp"
#include "lib/error_report.hpp"
#include "platform/crash.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

TEST(CrashLine, CutsTheMessageAtThreeHundredCharacters) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message += "é";
  std::string line = crash_line("src/x.cpp", 12, message);
  std::string expected = "panicked at src/x.cpp:12: ";
  for (int i = 0; i < 300; ++i) expected += "é";
  EXPECT_EQ(line, expected);
  EXPECT_EQ(crash_line("a.cpp", 1, ""), "panicked at a.cpp:1: ");
}

// The child of a thread-safe death test runs the test again from the start,
// so the file must have a fixed place.
std::filesystem::path fresh_crash_file(const char* name) {
  auto dir = std::filesystem::path(MENTOVO_BUILD_DIR) / "crash-tests";
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(CrashFileDeathTest, FatalLeavesExactlyTheCrashLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto path = fresh_crash_file("fatal.txt");
  std::filesystem::remove(path);
  std::string message;
  for (int i = 0; i < 400; ++i) message += "日";
  EXPECT_EXIT(
      {
        install_crash_file(path);
        fatal(message);
      },
      ::testing::ExitedWithCode(134), "");
  auto text = files::read(path);
  ASSERT_TRUE(text);
  std::string expected = std::string("panicked at ") + __FILE__ + ":";
  EXPECT_TRUE(text->starts_with(expected)) << *text;
  EXPECT_TRUE(text->ends_with(": " + message.substr(0, 300 * 3))) << *text;
  EXPECT_EQ(text->find('\n'), std::string::npos);
}

TEST(CrashFileDeathTest, AnUncaughtExceptionOnAnyThreadEndsTheSameWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto path = fresh_crash_file("exception.txt");
  std::filesystem::remove(path);
  EXPECT_EXIT(
      {
        install_crash_file(path);
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      ::testing::ExitedWithCode(134), "");
  auto text = files::read(path);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("panicked at ")) << *text;
  EXPECT_TRUE(text->ends_with(": boom")) << *text;
}

}  // namespace
}  // namespace mentovo

namespace mentovo {
namespace {

TEST(PreviousCrash, IsReadAndDeletedOnce) {
  fake::FakeDesktop desktop;
  auto core = Core::create(desktop.app(), {.server_base = "https://127.0.0.1:9", .access_key = ""});
  ErrorReporter reporter;
  auto path = *crash_file_path(*desktop.folders);
  EXPECT_EQ(path.filename(), "last-crash.txt");
  EXPECT_EQ(path.parent_path(), *desktop.folders->config_dir());
  ASSERT_TRUE(files::write_atomic(path, "panicked at a.cpp:1: x").ok());
  report_previous_crash(*core, reporter, path);
  EXPECT_FALSE(std::filesystem::exists(path));
  report_previous_crash(*core, reporter, path);  // nothing left: no second report, no failure
}

}  // namespace
}  // namespace mentovo
