/*
 * Bounds the memory and the number of tasks of a run. group_for_run takes the first way that
 * works: a scope of the user's systemd, cgroups made below our own, or else a task limit through
 * prlimit if that program is found. Systemd is probed once and the answer kept, while own cgroups
 * are made anew for each run. The RunGroup returned carries what the start needs and owns the
 * folders made for it; its destructor kills what is left in them and removes them.
 */
#include "platform/linux/run_group.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/linux/system_program.hpp"
#include "platform/process.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What systemd-run needs to reach the user's systemd.
const std::vector<std::string> kSystemdEnv{"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"};

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value goes out in a single write, since a cgroup file takes each write as a complete
// setting. The file is not created, so a control the kernel does not offer gives false.
bool write_text(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

std::vector<std::string> split(std::string_view text, char at) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in{std::string(text)};
  while (std::getline(in, item, at)) out.push_back(item);
  return out;
}

// Compares whole items, so "memory" is found in "cpu memory pids" but "mem" is not. The trailing
// newline of a kernel file would otherwise stick to the last word.
bool has_word(std::string_view text, std::string_view word, char at = ' ') {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  for (const auto& item : split(text, at)) {
    if (item == word) return true;
  }
  return false;
}

bool controllers_handed_down(const fs::path& group) {
  const std::string given = read_text(group / "cgroup.subtree_control");
  return has_word(given, "memory") && has_word(given, "pids");
}

struct Mount {
  std::string type;  // "cgroup" or "cgroup2"
  fs::path point;
  std::string root;  // the hierarchy's folder shown there
  std::string options;
};

std::vector<Mount> cgroup_mounts() {
  std::vector<Mount> out;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    // The number of optional fields before the dash varies, so each side is counted from its own
    // start. In "36 25 0:32 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw" before[3] is the
    // root "/", before[4] the mount point and after[0] the type.
    const auto dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const auto before = split(line.substr(0, dash), ' ');
    const auto after = split(line.substr(dash + 3), ' ');
    if (before.size() < 5 || after.size() < 3) continue;
    if (after[0] != "cgroup" && after[0] != "cgroup2") continue;
    out.push_back({after[0], before[4], before[3], after[2]});
  }
  return out;
}

// Our own group in the hierarchy of `controller` ("" for cgroup v2), as a
// folder under its mount.
std::optional<fs::path> own_group(const std::vector<Mount>& mounts, const std::string& controller) {
  std::ifstream in("/proc/self/cgroup");
  std::optional<std::string> path;
  for (std::string line; std::getline(in, line);) {
    // A v2 line such as "0::/user.slice" gives "0", an empty field and the path; a v1 line such as
    // "5:memory:/x" names its controllers in the middle.
    const auto fields = split(line, ':');
    if (fields.size() != 3) continue;
    if (controller.empty() ? fields[0] == "0" && fields[1].empty()
                           : has_word(fields[1], controller, ',')) {
      path = fields[2];
    }
  }
  if (!path) return std::nullopt;
  for (const auto& mount : mounts) {
    const bool v2 = mount.type == "cgroup2";
    if (controller.empty() != v2) continue;
    if (!v2 && !has_word(mount.options, controller, ',')) continue;
    if (!path->starts_with(mount.root)) continue;
    // With the root "/a" and our path "/a/b" the rest is "/b". relative_path drops the leading
    // slash, because joining an absolute path would replace the mount point.
    std::string rest = path->substr(mount.root == "/" ? 0 : mount.root.size());
    return mount.point / fs::path(rest).relative_path();
  }
  return std::nullopt;
}

// The probe scope is gone by now; the group that held it (its line of
// /proc/self/cgroup gave it) hands its controllers to every scope made there.
bool scopes_get_controllers(const std::string& probe_cgroup) {
  for (const auto& line : split(probe_cgroup, '\n')) {
    if (!line.starts_with("0::/")) continue;
    for (const auto& mount : cgroup_mounts()) {
      if (mount.type != "cgroup2" || mount.root != "/") continue;
      // Cutting 3 characters keeps the slash: "0::/a/b.scope" becomes "/a/b.scope", and the group
      // looked at is "a" below the mount point.
      return controllers_handed_down(mount.point /
                                     fs::path(line.substr(3)).relative_path().parent_path());
    }
  }
  return false;
}

// The words that start a program in a scope of the user's systemd, bounded
// to `totals`; none when there is no such systemd or it cannot bound memory
// and tasks.
std::vector<std::string> user_systemd_launcher(const RunTotals& totals) {
  auto systemd_run = find_system_program("systemd-run");
  auto cat = find_system_program("cat");
  auto env = find_system_program("env");
  if (!systemd_run || !cat || !env) return {};
  ProcessOptions options;
  options.argv = {
      systemd_run->string(), "--user", "--scope",     "--quiet",          "--collect", "-p",
      "TasksMax=8",          "--",     cat->string(), "/proc/self/cgroup"};
  options.inherit_env = kSystemdEnv;
  options.err = ProcessOutput::discard;
  options.time_limit = 10s;
  // The probe runs cat inside a throwaway scope, so its output names the cgroup where systemd puts
  // such scopes.
  auto probe = Process::start(options);
  if (!probe) return {};
  const ProcessExit exit = probe->wait();
  if (exit.code != 0 || exit.timed_out || !scopes_get_controllers(exit.output)) return {};
  return {systemd_run->string(), "--user", "--scope", "--quiet", "--collect", "-p",
          "MemoryMax=" + std::to_string(totals.memory_bytes), "-p", "MemorySwapMax=0", "-p",
          "TasksMax=" + std::to_string(totals.tasks),
          // systemd-run hands the bus address on; bubblewrap needs none of ours.
          "--", env->string(), "-i"};
}

}  // namespace

// The exchange leaves `other.made` empty, so the moved-from group does not kill and remove what
// this one now owns.
RunGroup::RunGroup(RunGroup&& other) noexcept
    : bound(other.bound),
      launcher(std::move(other.launcher)),
      launcher_env(std::move(other.launcher_env)),
      join(std::move(other.join)),
      inside(std::move(other.inside)),
      made(std::exchange(other.made, {})) {}

RunGroup& RunGroup::operator=(RunGroup&& other) noexcept {
  if (this == &other) return *this;
  // Our own folders go first; overwriting `made` would lose track of them.
  remove_made();
  bound = other.bound;
  launcher = std::move(other.launcher);
  launcher_env = std::move(other.launcher_env);
  join = std::move(other.join);
  inside = std::move(other.inside);
  made = std::exchange(other.made, {});
  return *this;
}

RunGroup::~RunGroup() { remove_made(); }

// A group can be removed only once it is empty; the run's processes end
// with the sandbox's first one, a little after it.
void RunGroup::remove_made() {
  // At most 100 tries with 20 ms between them, so the destructor gives up after about 2 seconds of
  // waiting.
  for (int attempt = 0; attempt < 100 && !made.empty(); ++attempt) {
    std::erase_if(made, [](const fs::path& group) {
      std::istringstream pids(read_text(group / "cgroup.procs"));
      // The list is read afresh on each try, so processes forked since the last one are caught as
      // well.
      for (long pid = 0; pids >> pid;) ::kill(static_cast<pid_t>(pid), SIGKILL);
      return ::rmdir(group.c_str()) == 0 || errno == ENOENT;
    });
    if (!made.empty()) std::this_thread::sleep_for(20ms);
  }
}

// On any failure the local group is destroyed on return, which removes the folders already made,
// and the caller moves on to the next way.
std::optional<RunGroup> RunBounds::own_cgroups() {
  const auto mounts = cgroup_mounts();
  const std::string name =
      "mentovo-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs_);
  const std::string memory = std::to_string(totals_.memory_bytes);
  const std::string tasks = std::to_string(totals_.tasks);
  RunGroup group;
  group.bound = RunBound::own_cgroups;
  auto make = [&](const fs::path& parent) -> std::optional<fs::path> {
    const fs::path dir = parent / name;
    if (::mkdir(dir.c_str(), 0700) != 0) return std::nullopt;
    group.made.push_back(dir);
    group.join.push_back((dir / "cgroup.procs").string());
    return dir;
  };
  // cgroup v2, where our group hands the controllers down to groups below it.
  if (auto v2 = own_group(mounts, ""); v2 && controllers_handed_down(*v2)) {
    if (auto dir = make(*v2);
        dir && write_text(*dir / "memory.max", memory) && write_text(*dir / "pids.max", tasks)) {
      (void)write_text(*dir / "memory.swap.max", "0");
      return group;
    }
    return std::nullopt;
  }
  // In cgroup v1 the two controllers can sit in separate hierarchies, so the run gets a folder for
  // each and joins both.
  auto memory_parent = own_group(mounts, "memory");
  auto pids_parent = own_group(mounts, "pids");
  if (!memory_parent || !pids_parent) return std::nullopt;
  auto memory_dir = make(*memory_parent);
  auto pids_dir = memory_dir ? make(*pids_parent) : std::nullopt;
  if (!pids_dir || !write_text(*memory_dir / "memory.limit_in_bytes", memory) ||
      !write_text(*pids_dir / "pids.max", tasks)) {
    return std::nullopt;
  }
  // Swap counts too where the kernel keeps count of it.
  (void)write_text(*memory_dir / "memory.memsw.limit_in_bytes", memory);
  return group;
}

RunGroup RunBounds::group_for_run() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty launcher is a remembered no, so a failed probe is not repeated for later runs.
  if (!systemd_launcher_) systemd_launcher_ = user_systemd_launcher(totals_);
  if (!systemd_launcher_->empty()) {
    RunGroup group;
    group.bound = RunBound::user_systemd;
    group.launcher = *systemd_launcher_;
    group.launcher_env = kSystemdEnv;
    return group;
  }
  ++runs_;
  if (auto own = own_cgroups()) return std::move(*own);
  RunGroup group;
  if (auto prlimit = find_system_program("prlimit")) {
    group.inside = {prlimit->string(), "--nproc=" + std::to_string(totals_.tasks)};
  }
  return group;
}

// Prepares a whole group and drops it at once, so folders made for it are removed again; the first
// call also runs the probe.
RunBound RunBounds::bound() { return group_for_run().bound; }

}  // namespace mentovo
