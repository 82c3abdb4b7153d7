#include "platform/linux/xdg_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace mentovo {
namespace {

class XdgOpener final : public Opener {
 public:
  bool open(const std::string& target) override {
    std::string program = "xdg-open";
    // "--" is not understood by xdg-open; a target starting with '-' would be
    // read as an option, so such targets are refused.
    if (target.empty() || target.front() == '-') return false;
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped in the background so that no zombie is left behind.
    std::thread([pid] {
      int status = 0;
      waitpid(pid, &status, 0);
    }).detach();
    return true;
  }
};

}  // namespace

std::shared_ptr<Opener> make_xdg_opener() { return std::make_shared<XdgOpener>(); }

}  // namespace mentovo
