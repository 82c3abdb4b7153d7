#include "platform/linux/bubblewrap_isolation.hpp"

#include <string_view>

#include "platform/linux/run_group.hpp"
#include "platform/linux/system_program.hpp"
#include "platform/process.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

constexpr int kFirstSignalExit = 129;  // bubblewrap reports a signal n as 128 + n
constexpr int kLastSignalExit = 128 + 64;

const ProcessLimits kLimits{
    .cpu_seconds = 30,
    .memory_bytes = 1ull << 30,
    .file_bytes = 50ull << 20,
    .open_files = 256,
};

// The whole run together, whatever it starts.
constexpr RunTotals kTotals{.memory_bytes = 1ull << 30, .tasks = 64};

std::vector<std::string> bwrap_argv(const IsolatedProgram& program, const fs::path& interpreter,
                                    const RunGroup& group) {
  const std::string folder = program.folder.string();
  std::vector<std::string> argv = group.launcher;
  // After a launcher that clears the environment, bubblewrap is named by
  // its place; otherwise it is looked up on our search path.
  const auto system_bwrap = find_system_program("bwrap");
  argv.push_back(group.launcher.empty() || !system_bwrap ? "bwrap" : system_bwrap->string());
  argv.insert(argv.end(), {"--unshare-all", "--die-with-parent", "--new-session", "--clearenv",
                           "--setenv", "PATH", "/usr/local/bin:/usr/bin:/bin", "--setenv", "HOME",
                           folder, "--setenv", "TMPDIR", "/tmp", "--setenv", "LANG", "C.UTF-8",
                           "--setenv", "PYTHONIOENCODING", "utf-8"});
  for (std::string_view system : kSystemFolders) {
    argv.insert(argv.end(), {"--ro-bind-try", std::string(system), std::string(system)});
  }
  // The folders made to hold the bound one stay read-only with the rest.
  argv.insert(argv.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--bind", folder,
                           folder, "--remount-ro", "/", "--chdir", folder, "--"});
  argv.insert(argv.end(), group.inside.begin(), group.inside.end());
  argv.push_back(interpreter.string());
  argv.insert(argv.end(), program.argv.begin() + 1, program.argv.end());
  return argv;
}

// bubblewrap's own failures come before the program starts, on standard
// error, as "bwrap: ..." with exit code 1.
bool bubblewrap_failed(const ProcessExit& exit) {
  return exit.code == 1 && exit.error_output.rfind("bwrap: ", 0) == 0;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

class BubblewrapIsolation final : public Isolation {
 public:
  Result<IsolatedExit> run(const IsolatedProgram& program, IsolationFailure* why) override {
    *why = IsolationFailure::none;
    if (program.argv.empty()) return fail("No program was given.");
    auto interpreter = find_system_program(program.argv[0]);
    if (!interpreter) {
      *why = IsolationFailure::program_missing;
      return fail(program.argv[0] + " is not installed.");
    }
    RunGroup group = bounds_.group_for_run();
    ProcessOptions options;
    options.argv = bwrap_argv(program, *interpreter, group);
    options.out = ProcessOutput::capture;
    options.err = ProcessOutput::capture_apart;
    options.output_cap = program.output_cap;
    options.time_limit = program.time_limit;
    options.working_dir = program.folder.string();
    // bubblewrap stays inside as the namespace's first process, where the
    // program reads its environment in /proc/1/environ: it gets none of ours.
    options.inherit_env = group.launcher_env;
    options.join_groups = group.join;
    options.limits = kLimits;
    bool missing = false;
    auto process = Process::start(options, &missing);
    if (!process) {
      *why = IsolationFailure::unavailable;
      return fail(missing ? "Mentovo runs code only in its sandbox, and that needs bubblewrap "
                            "(the \"bubblewrap\" package), which isn't installed."
                          : "Mentovo's sandbox could not start: " + process.error());
    }
    ProcessExit exit = process->wait();
    if (!exit.timed_out && bubblewrap_failed(exit)) {
      *why = IsolationFailure::unavailable;
      return fail("Mentovo's sandbox could not start here, so the code was not run (" +
                  first_line(exit.error_output) + ").");
    }
    IsolatedExit result;
    result.timed_out = exit.timed_out;
    result.out = std::move(exit.output);
    result.err = std::move(exit.error_output);
    if (exit.signal == 0 && (exit.code < kFirstSignalExit || exit.code > kLastSignalExit)) {
      result.code = exit.code;
    }
    return result;
  }

 private:
  RunBounds bounds_{kTotals};
};

}  // namespace

std::shared_ptr<Isolation> make_bubblewrap_isolation() {
  return std::make_shared<BubblewrapIsolation>();
}

RunBound sandbox_run_bound() { return RunBounds(kTotals).bound(); }

}  // namespace mentovo
