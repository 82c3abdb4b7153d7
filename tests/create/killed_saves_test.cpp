// A program killed at any moment while it saves creations and exports leaves
// no short file under their names: each is whole or not there.
// MENTOVO_KILLS (20) and MENTOVO_KILL_BYTES (1000000) set the loop's size.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/files.hpp"
#include "save_loop_bytes.hpp"

extern char** environ;

namespace mentovo {
namespace {

namespace fs = std::filesystem;

std::size_t setting(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value ? std::stoul(value) : fallback;
}

struct Tally {
  std::size_t whole = 0, short_files = 0, leftovers = 0;
};

// Every file under Documents, read and then removed so the next round starts empty.
void tally_and_clear(const fs::path& documents, const std::string& bytes, Tally& tally) {
  if (!fs::exists(documents)) return;
  for (const auto& entry : fs::recursive_directory_iterator(documents)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) {
      ++tally.leftovers;
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string got(std::istreambuf_iterator<char>(in), {});
    if (got == bytes) {
      ++tally.whole;
    } else {
      ++tally.short_files;
      ADD_FAILURE() << entry.path() << " holds " << got.size() << " of " << bytes.size()
                    << " bytes";
    }
  }
  fs::remove_all(documents);
}

// Starts the writer and waits for its first line, so the kill lands during saves.
pid_t start_writer(const fs::path& root, std::size_t size) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string program = MENTOVO_SAVE_LOOP, where = root.string(),
                    bytes = std::to_string(size);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(where.c_str()),
                  const_cast<char*>(bytes.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  char c = 0;
  while (pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') {
  }
  ::close(out[0]);
  return pid;
}

TEST(KilledSaves, LeaveEveryFileWholeOrAbsent) {
  const std::size_t kills = setting("MENTOVO_KILLS", 20);
  const std::size_t size = setting("MENTOVO_KILL_BYTES", 1'000'000);
  const fs::path root = *files::make_unique_dir(fs::temp_directory_path(), "mentovo-kills-");
  const std::string bytes = save_loop_bytes(size);
  std::mt19937 rng{std::random_device{}()};
  // About as long as a few saves take, so kills fall at every stage of one.
  std::uniform_int_distribution<int> wait_us(0, static_cast<int>(20'000 + size / 40));
  Tally tally;
  for (std::size_t round = 0; round < kills; ++round) {
    pid_t pid = start_writer(root, size);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    tally_and_clear(root / "Documents", bytes, tally);
  }
  fs::remove_all(root);
  std::printf(
      "%zu kills during saves of %zu bytes: %zu whole files, %zu short, %zu temporary files left\n",
      kills, size, tally.whole, tally.short_files, tally.leftovers);
  EXPECT_EQ(tally.short_files, 0u);
  EXPECT_EQ(tally.leftovers, 0u);
  EXPECT_GT(tally.whole, 0u);
}

}  // namespace
}  // namespace mentovo
