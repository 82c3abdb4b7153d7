#include "platform/linux/bubblewrap_isolation.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/process.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// What the program sees of the system, read-only. The user's home, /run
// (the session bus, the keyring) and /tmp (the X server's socket) are not
// among them.
constexpr std::array<std::string_view, 9> kSystemFolders{
    "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc", "/opt"};

constexpr int kFirstSignalExit = 129;  // bubblewrap reports a signal n as 128 + n
constexpr int kLastSignalExit = 128 + 64;

const ProcessLimits kLimits{
    .cpu_seconds = 30,
    .memory_bytes = 1ull << 30,
    .file_bytes = 50ull << 20,
    .open_files = 256,
};

bool under_system_folder(const fs::path& path) {
  const std::string text = path.string();
  for (std::string_view folder : kSystemFolders) {
    if (text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0 &&
        text[folder.size()] == '/') {
      return true;
    }
  }
  return false;
}

// The program on the search path whose real file lies in a folder the
// sandbox shows; one installed under the user's home (a version manager's
// shim) cannot run there.
std::optional<fs::path> find_system_program(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string_view dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const fs::path dir(std::string(dirs.substr(0, colon)));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (!dir.is_absolute()) continue;
    const fs::path candidate = dir / name;
    std::error_code ec;
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !under_system_folder(dir) || !under_system_folder(real)) continue;
    if (::access(real.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> bwrap_argv(const IsolatedProgram& program, const fs::path& interpreter) {
  const std::string folder = program.folder.string();
  std::vector<std::string> argv{"bwrap",        "--unshare-all",  "--die-with-parent",
                                "--new-session", "--clearenv",     "--setenv",
                                "PATH",          "/usr/local/bin:/usr/bin:/bin",
                                "--setenv",      "HOME",           folder,
                                "--setenv",      "TMPDIR",         "/tmp",
                                "--setenv",      "LANG",           "C.UTF-8",
                                "--setenv",      "PYTHONIOENCODING", "utf-8"};
  for (std::string_view system : kSystemFolders) {
    argv.insert(argv.end(), {"--ro-bind-try", std::string(system), std::string(system)});
  }
  // The folders made to hold the bound one stay read-only with the rest.
  argv.insert(argv.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--bind", folder,
                           folder, "--remount-ro", "/", "--chdir", folder, "--",
                           interpreter.string()});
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
    ProcessOptions options;
    options.argv = bwrap_argv(program, *interpreter);
    options.out = ProcessOutput::capture;
    options.err = ProcessOutput::capture_apart;
    options.output_cap = program.output_cap;
    options.time_limit = program.time_limit;
    options.working_dir = program.folder.string();
    // bubblewrap stays inside as the namespace's first process, where the
    // program reads its environment in /proc/1/environ: it gets none of ours.
    options.inherit_env = std::vector<std::string>{};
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
};

}  // namespace

std::shared_ptr<Isolation> make_bubblewrap_isolation() {
  return std::make_shared<BubblewrapIsolation>();
}

}  // namespace mentovo
