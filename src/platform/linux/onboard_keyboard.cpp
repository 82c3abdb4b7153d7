#include "platform/linux/onboard_keyboard.hpp"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace mentovo {
namespace {

constexpr const char* kProgram = "onboard";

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
  bool ours = false;
  bool alive = true;
  const std::string uid = std::to_string(getuid());
  while (std::getline(in, line)) {
    if (line.rfind("State:", 0) == 0) {
      alive = line.find('Z') == std::string::npos && line.find('X') == std::string::npos;
    } else if (line.rfind("Uid:", 0) == 0) {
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
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (first_line(entry.path() / "comm") != kProgram) continue;
    if (!alive_and_ours(entry.path() / "status")) continue;
    found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

class OnboardKeyboard final : public OnscreenKeyboard {
 public:
  bool is_open() override { return !onboard_processes().empty(); }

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
    reaper_.adopt(std::move(*started));
    return ok_status();
  }

  void request_close() override {
    for (pid_t pid : onboard_processes()) kill(pid, SIGTERM);
  }

 private:
  ProcessReaper reaper_{"osk-reaper"};
};

}  // namespace

std::shared_ptr<OnscreenKeyboard> make_onboard_keyboard() {
  return std::make_shared<OnboardKeyboard>();
}

}  // namespace mentovo
