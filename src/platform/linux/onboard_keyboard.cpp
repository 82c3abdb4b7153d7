/*
 * Starts, detects and closes the Onboard keyboard, judging what runs by scanning /proc rather than
 * by its own records. A scan keeps live processes of this user with the right command name;
 * is_open matches them against the windows on screen, and request_close against the pids that
 * start recorded. The mutex guards that pid list, while a reaper takes over each started process.
 */
#include "platform/linux/onboard_keyboard.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop_windows.hpp"
#include "platform/process.hpp"

namespace mentovo {
namespace {

constexpr const char* kProgram = "onboard";

// A file that cannot be read gives an empty line, so a process that ends during the scan just
// fails to match.
std::string first_line(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The "Uid:" real uid and whether the "State:" is a zombie or dead.
bool alive_and_ours(const std::filesystem::path& status_file) {
  std::ifstream in(status_file);
  std::string line;
  // False until a Uid line matches, so an unreadable status file counts as not ours.
  bool ours = false;
  bool alive = true;
  const std::string uid = std::to_string(getuid());
  while (std::getline(in, line)) {
    if (line.rfind("State:", 0) == 0) {
      alive = line.find('Z') == std::string::npos && line.find('X') == std::string::npos;
    } else if (line.rfind("Uid:", 0) == 0) {
      // The line lists several uids, the real one first, so "1000 1001 1001 1001" is compared as
      // 1000.
      std::string rest = line.substr(4);
      std::size_t start = rest.find_first_not_of(" \t");
      std::size_t end = rest.find_first_of(" \t", start);
      ours = start != std::string::npos && rest.substr(start, end - start) == uid;
    }
  }
  return ours && alive;
}

// This user's running keyboards.
std::vector<pid_t> onboard_processes() {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit entries are processes, which also lets stol parse the name below.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (first_line(entry.path() / "comm") != kProgram) continue;
    if (!alive_and_ours(entry.path() / "status")) continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

bool contains(const std::vector<pid_t>& pids, std::int64_t pid) {
  return std::find(pids.begin(), pids.end(), static_cast<pid_t>(pid)) != pids.end();
}

// A shown window (mapped, not minimised) of one of these processes.
bool shows_a_window(DesktopWindows& desktop, const std::vector<pid_t>& pids) {
  auto windows = desktop.top_level_windows();
  // Without a window list the keyboard counts as not shown.
  if (!windows) return false;
  return std::any_of(windows->begin(), windows->end(), [&](std::uint64_t w) {
    return contains(pids, desktop.window_pid(w)) && desktop.frame_rect(w).has_value();
  });
}

class OnboardKeyboard final : public OnscreenKeyboard {
 public:
  explicit OnboardKeyboard(std::shared_ptr<DesktopWindows> desktop)
      : desktop_(std::move(desktop)) {}

  bool is_open() override {
    std::vector<pid_t> running = onboard_processes();
    if (running.empty()) return false;
    // A running process is not enough when windows can be looked at: its window may be hidden or
    // minimised.
    return !desktop_ || shows_a_window(*desktop_, running);
  }

  Status start() override {
    ProcessOptions options;
    options.argv = {kProgram};
    options.out = ProcessOutput::inherit;
    // A session of its own: it outlives us and gets no signal meant for us.
    options.own_session = true;
    bool missing = false;
    auto started = Process::start(options, &missing);
    if (missing) return fail(kOnboardMissing);
    if (!started) return fail("The on-screen keyboard could not start.");
    {
      std::lock_guard<std::mutex> g(mutex_);
      // The pid is noted before the process is moved into the reaper below.
      ours_.push_back(static_cast<pid_t>(started->pid()));
    }
    reaper_.adopt(std::move(*started));
    return ok_status();
  }

  void request_close() override {
    // Only ours, and only while it is still an Onboard of this user: a pid
    // that ended may since belong to another program.
    std::vector<pid_t> running = onboard_processes();
    std::lock_guard<std::mutex> g(mutex_);
    // Pids no longer running are dropped for good; those signalled stay listed until a later call
    // finds them gone.
    std::erase_if(ours_, [&](pid_t pid) { return !contains(running, pid); });
    for (pid_t pid : ours_) kill(pid, SIGTERM);
  }

 private:
  const std::shared_ptr<DesktopWindows> desktop_;
  std::mutex mutex_;
  std::vector<pid_t> ours_;
  ProcessReaper reaper_{"osk-reaper"};
};

}  // namespace

std::shared_ptr<OnscreenKeyboard> make_onboard_keyboard(std::shared_ptr<DesktopWindows> desktop) {
  return std::make_shared<OnboardKeyboard>(std::move(desktop));
}

}  // namespace mentovo
