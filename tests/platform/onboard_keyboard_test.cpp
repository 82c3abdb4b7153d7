/*
 * Checks how the on-screen keyboard starts Onboard, tells whether it is open and closes it, with a
 * shell script in place of the real program and fake desktop windows. The script's pids file links
 * the two sides: a test reads a pid from it, gives that pid to a fake window, and asks the
 * keyboard whether it is open. The temporary folder and the changed PATH last for one test, and
 * teardown kills whatever scripts still run.
 */
#include "platform/linux/onboard_keyboard.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/fake/fake_screen.hpp"
#include "platform/process.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// Onboard stands in as a script named "onboard" first on PATH; each one
// notes its pid and runs until it is told to end.
class OnboardKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("onboard-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      std::ofstream script(dir / "onboard");
      // The pid is appended, so the file lists the scripts in the order they started, which is
      // what pid_of counts on. The TERM trap lets the script end by itself when asked to.
      script << "#!/bin/sh\necho $$ >>\"$(dirname \"$0\")/pids\"\n"
                "trap 'exit 0' TERM\nwhile :; do sleep 0.1; done\n";
    }
    fs::permissions(dir / "onboard", fs::perms::owner_all);
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    old_path = std::getenv("PATH");
    ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
    keyboard = make_onboard_keyboard(windows);
  }

  void TearDown() override {
    ::setenv("PATH", old_path.c_str(), 1);
    // The pids have to be read before the folder that holds them is removed. SIGKILL can't be
    // trapped, so a script that ignored an earlier request ends as well.
    for (std::int64_t pid : pids()) ::kill(static_cast<pid_t>(pid), SIGKILL);
    fs::remove_all(dir);
  }

  std::vector<std::int64_t> pids() {
    std::ifstream in(dir / "pids");
    std::vector<std::int64_t> out;
    for (std::int64_t pid; in >> pid;) out.push_back(pid);
    return out;
  }

  // The n-th Onboard's pid, once it has noted it.
  std::int64_t pid_of(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pids().size() <= n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A timeout gives 0, which no process here can have, so callers assert on it before using the
    // pid.
    return pids().size() > n ? pids()[n] : 0;
  }

  static bool running(std::int64_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // A zombie keeps its /proc entry until its parent reaps it, so state Z counts as ended.
      // Without an entry no line is read and the answer is false too.
      if (line.rfind("State:", 0) == 0) return line.find('Z') == std::string::npos;
    }
    return false;
  }

  static bool ends_within_seconds(std::int64_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (running(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !running(pid);
  }

  fs::path dir;
  std::string old_path;
  std::shared_ptr<fake::FakeDesktopWindows> windows = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<OnscreenKeyboard> keyboard;
};

TEST_F(OnboardKeyboardTest, OpenOnlyWhileItsWindowIsShown) {
  EXPECT_FALSE(keyboard->is_open());
  ASSERT_TRUE(keyboard->start());
  const std::int64_t pid = pid_of(0);
  ASSERT_NE(pid, 0);
  // Running without a window, or with a minimised one, is not open.
  EXPECT_FALSE(keyboard->is_open());
  windows->put(40, fake::FakeWindow{"Onboard", pid, {0, 700, 1920, 380}, WindowKind::normal, true});
  EXPECT_FALSE(keyboard->is_open());
  windows->put(40, fake::FakeWindow{"Onboard", pid, {0, 700, 1920, 380}});
  EXPECT_TRUE(keyboard->is_open());
  // Another program's shown window is not the keyboard.
  windows->put(40, fake::FakeWindow{"Onboard", 1, {0, 700, 1920, 380}});
  EXPECT_FALSE(keyboard->is_open());
}

TEST_F(OnboardKeyboardTest, ClosesTheOneItStartedAndNeverTheUsers) {
  ProcessOptions options;
  options.argv = {(dir / "onboard").string()};
  options.out = ProcessOutput::discard;
  auto users = Process::start(options);
  ASSERT_TRUE(users);
  const std::int64_t user_pid = pid_of(0);
  ASSERT_NE(user_pid, 0);
  windows->put(41, fake::FakeWindow{"Onboard", user_pid, {0, 700, 1920, 380}});
  // The user's own keyboard is shown: that counts as open, and it stays.
  EXPECT_TRUE(keyboard->is_open());
  keyboard->request_close();
  // Expecting false makes this wait the whole second, which gives a wrongly sent signal time to
  // show.
  EXPECT_FALSE(ends_within_seconds(user_pid, 1));

  ASSERT_TRUE(keyboard->start());
  // Index 1 is certain to be ours, because the user's script had already noted its pid at index 0
  // before start was called.
  const std::int64_t ours = pid_of(1);
  ASSERT_NE(ours, 0);
  keyboard->request_close();
  EXPECT_TRUE(ends_within_seconds(ours, 5));
  EXPECT_TRUE(running(user_pid));
}

}  // namespace
}  // namespace mentovo
