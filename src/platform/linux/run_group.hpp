#pragma once
// Bounds on the whole of one sandbox run: the memory of all its processes
// together and the number of its tasks (processes and threads), held by the
// strongest means this desktop gives without root:
//  - a transient scope of the user's systemd (`systemd-run --user --scope`)
//    whose cgroup has the memory and pids controllers;
//  - else control groups of our own that we may write to (a cgroup v1
//    memory and pids hierarchy, or a cgroup v2 one whose controllers are
//    handed down to us);
//  - else RLIMIT_NPROC set inside the sandbox's own user namespace, where the
//    kernel counts only the run's tasks; memory is then bounded per process
//    alone. A root user's tasks are never counted against it, so a run of
//    root's has no task bound then.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mentovo {

struct RunTotals {
  std::uint64_t memory_bytes = 0;
  std::uint64_t tasks = 0;
};

enum class RunBound { user_systemd, own_cgroups, task_rlimit };

// What one run is started with. Control groups made for it are ended with
// whatever of the run is left in them, and removed, when it is destroyed.
class RunGroup {
 public:
  RunGroup() = default;
  RunGroup(RunGroup&& other) noexcept;
  RunGroup& operator=(RunGroup&& other) noexcept;
  ~RunGroup();

  RunBound bound = RunBound::task_rlimit;
  std::vector<std::string> launcher;        // words before the sandbox's command line
  std::vector<std::string> launcher_env;    // the variables of ours the launcher needs
  std::vector<std::string> join;            // process lists the sandbox's first process joins
  std::vector<std::string> inside;          // words before the program, inside the sandbox
  std::vector<std::filesystem::path> made;  // control groups made for this run

 private:
  void remove_made();
};

class RunBounds {
 public:
  explicit RunBounds(RunTotals totals) : totals_(totals) {}
  // The bound the next run gets here; asks the user's systemd once.
  RunBound bound();
  RunGroup group_for_run();

 private:
  std::optional<RunGroup> own_cgroups();

  const RunTotals totals_;
  std::mutex mutex_;
  // How a program starts in a scope of the user's systemd (empty: it
  // cannot); asked once.
  std::optional<std::vector<std::string>> systemd_launcher_;
  unsigned runs_ = 0;
};

}  // namespace mentovo
