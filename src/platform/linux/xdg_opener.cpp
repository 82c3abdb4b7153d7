#include "platform/linux/xdg_opener.hpp"

#include "platform/process.hpp"

namespace mentovo {
namespace {

class XdgOpener final : public Opener {
 public:
  bool open(const std::string& target) override {
    // "--" is not understood by xdg-open; a target starting with '-' would be
    // read as an option, so such targets are refused.
    if (target.empty() || target.front() == '-') return false;
    ProcessOptions options;
    options.argv = {"xdg-open", target};
    options.out = ProcessOutput::inherit;
    auto started = Process::start(options);
    if (!started) return false;
    reaper_.adopt(std::move(*started));
    return true;
  }

 private:
  ProcessReaper reaper_{"xdg-reaper"};
};

}  // namespace

std::shared_ptr<Opener> make_xdg_opener() { return std::make_shared<XdgOpener>(); }

}  // namespace mentovo
