#pragma once
// A child program started from an argument vector, never through a shell.
// Its standard input reads nothing; its output goes where the caller says,
// a captured output is kept up to a cap; it runs in a process group of its
// own, so a time limit ends it together with everything it started; it may
// run under resource limits; and it is always reaped, by whoever waits for it
// or by a ProcessReaper.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace mentovo {

enum class ProcessOutput {
  inherit,        // our own standard output or error
  discard,        // nowhere
  capture,        // the pipe that wait() reads; standard error joins standard output
  capture_apart,  // standard error only: a pipe of its own, kept in error_output
};

// Limits the child and everything it starts inherits; none by default. A
// child started with limits also gets none of our descriptors besides its
// standard three, whoever opened them without close-on-exec.
struct ProcessLimits {
  std::optional<std::uint64_t> cpu_seconds;
  std::optional<std::uint64_t> memory_bytes;  // address space of each process
  std::optional<std::uint64_t> file_bytes;    // largest file it may write
  std::optional<std::uint64_t> open_files;

  bool any() const { return cpu_seconds || memory_bytes || file_bytes || open_files; }
};

struct ProcessOptions {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  ProcessOutput out = ProcessOutput::capture;
  ProcessOutput err = ProcessOutput::inherit;
  std::size_t output_cap = 1 << 20;  // bytes kept; the rest is read and dropped
  // Counted from the start; when it passes, the whole group is killed.
  std::optional<std::chrono::milliseconds> time_limit{};
  // A session of its own instead of only a group: the child outlives us and
  // gets no signal meant for our terminal.
  bool own_session = false;
  std::optional<std::string> working_dir{};  // else ours
  ProcessLimits limits{};
  // Control groups the child moves itself into before it runs (their
  // cgroup.procs files), so that nothing it starts is ever outside them.
  std::vector<std::string> join_groups{};
  // Standard input is a pipe that write_input() feeds instead of nothing.
  bool pipe_input = false;
  // Which of our variables the child inherits, by name ("LC_*" names every
  // one that begins "LC_"); none: all of them.
  std::optional<std::vector<std::string>> inherit_env{};
  // Added to the inherited environment, replacing a variable of the same name.
  std::vector<std::pair<std::string, std::string>> env{};
};

// What one read_output() call found.
enum class ProcessRead { data, ended, timed_out, failed };

struct ProcessExit {
  int code = -1;             // the exit code, or -1 when a signal ended it
  int signal = 0;            // the signal that ended it, else 0
  bool timed_out = false;    // the time limit ended its group
  std::string output;        // what was captured, at most output_cap bytes
  std::string error_output;  // standard error captured apart, at most output_cap bytes
  bool truncated = false;    // more output came than the cap keeps, on either pipe
};

class Process {
 public:
  // Fails with the system's reason; `program_missing` tells apart a program
  // that is not installed.
  static Result<Process> start(const ProcessOptions& options, bool* program_missing = nullptr);

  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  // A child nobody waited for or handed to a reaper is killed with its group
  // and reaped, so none outlives its owner by accident.
  ~Process();

  std::int64_t pid() const;

  // For a child that talks over its pipes (pipe_input, captured output):
  // writes all of `bytes` or fails at the deadline or with the system's
  // reason (a child that has gone fails, it never raises SIGPIPE here).
  Status write_input(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
  // Appends what the child has written to `into`, waiting up to the deadline
  // for some; `ended` once its output has closed.
  ProcessRead read_output(std::string& into, std::chrono::steady_clock::time_point deadline,
                          std::string* why = nullptr);
  // With standard error captured apart: its last few kilobytes, read on
  // by read_output(), waiting up to the deadline for the pipe to close.
  std::string error_tail(std::chrono::steady_clock::time_point deadline);
  // Ends the child and its group now and reaps it.
  void kill();
  // Reads the captured output, keeps the time limit and reaps the child.
  // Blocks until the child ends and its output closes, or the limit passes.
  ProcessExit wait();

 private:
  friend class ProcessReaper;
  struct State;
  explicit Process(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Reaps the children of fire-and-forget launches on one named thread of its
// own, so the launcher never blocks and no zombie is left. Children still
// running when it is destroyed are left to the system.
class ProcessReaper {
 public:
  explicit ProcessReaper(std::string thread_name);
  ~ProcessReaper();
  ProcessReaper(const ProcessReaper&) = delete;
  ProcessReaper& operator=(const ProcessReaper&) = delete;

  // The child must not capture its output: nobody reads it.
  void adopt(Process child);
  // Children adopted and not yet ended (for tests).
  std::size_t running() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mentovo
