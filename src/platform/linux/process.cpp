/*
 * Starts child programs in a process group or session of their own, talks to them over pipes, and
 * ends or waits for them. Process::start makes the pipes and uses posix_spawn, or a fork when
 * limits or control groups are asked for; the State it fills holds our pipe ends, the pid and the
 * pidfd. Reading, writing and waiting poll those descriptors against a deadline, and a started
 * child is reaped through State::reap, which remembers that it happened. ProcessReaper takes over
 * children nobody waits for and reaps them on its own thread.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/crash.hpp"
#include "platform/thread_pool.hpp"

extern char** environ;

namespace mentovo {
namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd (an old kernel) the end of a child is noticed by looking
// this often.
constexpr int kLookAgainMs = 50;

// Leaves -1 behind, so a second call does nothing and cannot close a number the system has since
// given to something else.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string system_error(int err) { return std::strerror(err); }

// The pipe ends the child writes to: standard output, and standard error
// when it is captured apart.
struct ChildEnds {
  int out = -1;
  int err = -1;
  int in = -1;  // standard input's pipe, else /dev/null
};

void route(posix_spawn_file_actions_t* actions, int fd, ProcessOutput where,
           const ChildEnds& ends) {
  switch (where) {
    case ProcessOutput::inherit:
      break;
    case ProcessOutput::discard:
      posix_spawn_file_actions_addopen(actions, fd, "/dev/null", O_WRONLY, 0);
      break;
    case ProcessOutput::capture:
      // The copy made by dup2 has no close-on-exec flag, so it reaches the program while the pipe
      // end itself closes at exec.
      posix_spawn_file_actions_adddup2(actions, ends.out, fd);
      break;
    case ProcessOutput::capture_apart:
      posix_spawn_file_actions_adddup2(actions, fd == 2 ? ends.err : ends.out, fd);
      break;
  }
}

std::vector<char*> argv_of(const ProcessOptions& options) {
  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A trailing star matches by prefix: "LC_*" takes "LC_ALL" and "LC_" but not "LC", and a lone star
// takes every name.
bool matches_name(std::string_view pattern, std::string_view name) {
  if (pattern.ends_with('*')) return name.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == name;
}

bool inherited(const ProcessOptions& options, std::string_view name) {
  if (!options.inherit_env) return true;
  return std::any_of(options.inherit_env->begin(), options.inherit_env->end(),
                     [&](const std::string& pattern) { return matches_name(pattern, name); });
}

// The inherited environment with the caller's variables put over it.
std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = std::any_of(options.env.begin(), options.env.end(),
                                [&](const auto& kv) { return kv.first == name; });
    if (!replaced && inherited(options, name)) out.emplace_back(entry);
  }
  // The caller's own variables go in whether or not inherit_env would let their names through.
  for (const auto& [name, value] : options.env) out.push_back(name + "=" + value);
  return out;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Writing to a child that has gone must fail the write, not end us.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Starts the child in a group (or session) of its own, its input on
// /dev/null (or the input pipe) and its output routed as asked. The errno of
// the failure, or 0.
int spawn(const ProcessOptions& options, const ChildEnds& ends, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (ends.in >= 0) {
    posix_spawn_file_actions_adddup2(&actions, ends.in, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  route(&actions, 1, options.out, ends);
  route(&actions, 2, options.err, ends);
  if (options.working_dir) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (options.own_session) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  } else {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid its group id, which is what lets kill_group signal the
    // negative pid.
    posix_spawnattr_setpgroup(&attr, 0);
  }
  auto argv = argv_of(options);
  std::vector<std::string> env_text = child_environment(options);
  auto envp = pointers_to(env_text);
  // Returns the error number itself instead of setting errno, and searches the PATH of this
  // process, not the one in envp.
  const int err = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

// argv[0] looked up on PATH as execvp would, before a fork: the forked
// child may only make calls that are safe after fork in a threaded program.
std::string program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry stands for the current folder: with PATH "/a::/b" the name "x" is tried as
    // /a/x, ./x and /b/x.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

struct Limit {
  int resource;
  rlimit value;
};

std::vector<Limit> rlimits_of(const ProcessLimits& limits) {
  std::vector<Limit> out;
  // Soft and hard limit are set alike, so an unprivileged child cannot raise them again; a limit
  // without a value adds nothing.
  auto add = [&](int resource, const std::optional<std::uint64_t>& value) {
    if (value)
      out.push_back({resource, {static_cast<rlim_t>(*value), static_cast<rlim_t>(*value)}});
  };
  add(RLIMIT_CPU, limits.cpu_seconds);
  add(RLIMIT_AS, limits.memory_bytes);
  add(RLIMIT_FSIZE, limits.file_bytes);
  add(RLIMIT_NOFILE, limits.open_files);
  // Core dumps are off for each child started this way, whatever limits were asked for.
  out.push_back({RLIMIT_CORE, {0, 0}});
  return out;
}

// A descriptor some library opened without close-on-exec (a socket to the
// display or the session bus) must not reach a confined program.
// `most_fds` is read before the fork; the kernel's call makes it needless
// from Linux 5.11 on.
void close_other_fds_on_exec(long most_fds) {
  // Marks the descriptors from 3 up instead of closing them, because the report pipe must stay
  // usable until exec.
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < most_fds; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void become_child(const ProcessOptions& options, const ChildEnds& ends,
                               const std::string& path, char* const* argv, char* const* envp,
                               const std::vector<Limit>& limits, const std::vector<int>& groups,
                               long most_fds, int report) {
  // This comes before exec, and spawn_limited returns success only after the report pipe has
  // closed, so the group exists by the time kill_group needs it.
  if (options.own_session) {
    ::setsid();
  } else {
    ::setpgid(0, 0);
  }
  if (ends.in >= 0) {
    ::dup2(ends.in, 0);
  } else {
    const int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0) ::dup2(null_in, 0);
  }
  for (int fd : {1, 2}) {
    const ProcessOutput where = fd == 1 ? options.out : options.err;
    if (where == ProcessOutput::discard) {
      const int null_out = ::open("/dev/null", O_WRONLY);
      if (null_out >= 0) ::dup2(null_out, fd);
    } else if (where == ProcessOutput::capture) {
      ::dup2(ends.out, fd);
    } else if (where == ProcessOutput::capture_apart) {
      ::dup2(fd == 2 ? ends.err : ends.out, fd);
    }
  }
  // The first failure is kept and the steps that check it are skipped, so the parent hears the
  // cause and not a later effect.
  int err = 0;
  for (int group : groups) {
    // A "0" written to cgroup.procs moves the writer itself, so the child need not format its own
    // pid.
    if (err == 0 && ::write(group, "0", 1) != 1) err = errno;
  }
  close_other_fds_on_exec(most_fds);
  if (options.working_dir && err == 0 && ::chdir(options.working_dir->c_str()) != 0) err = errno;
  // Limits come last, because a low one on open files or memory could make the steps above fail.
  for (const auto& limit : limits) {
    if (err == 0 && ::setrlimit(limit.resource, &limit.value) != 0) err = errno;
  }
  if (err == 0) {
    ::execve(path.c_str(), argv, envp);
    err = errno;
  }
  (void)!::write(report, &err, sizeof err);
  ::_exit(127);
}

// The control groups' process lists, open for the child to write; closed
// with this.
struct GroupFiles {
  std::vector<int> fds;
  int err = 0;

  explicit GroupFiles(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        err = errno;
        return;
      }
      fds.push_back(fd);
    }
  }
  ~GroupFiles() {
    for (int fd : fds) ::close(fd);
  }
  GroupFiles(const GroupFiles&) = delete;
  GroupFiles& operator=(const GroupFiles&) = delete;
};

// The same start as spawn(), with resource limits or control groups, which
// posix_spawn cannot set: a fork whose child reports a failed exec through a
// close-on-exec pipe.
int spawn_limited(const ProcessOptions& options, const ChildEnds& ends, pid_t* pid) {
  const std::string path = program_path(options.argv[0]);
  if (path.empty()) return ENOENT;
  // Whatever allocates is prepared before the fork: in the child, a heap lock held by another
  // thread would never be released.
  auto argv = argv_of(options);
  std::vector<std::string> env_text = child_environment(options);
  auto envp = pointers_to(env_text);
  const auto limits = rlimits_of(options.limits);
  const GroupFiles groups(options.join_groups);
  if (groups.err != 0) return groups.err;
  const long most_fds = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return err;
  }
  if (child == 0) {
    become_child(options, ends, path, argv.data(), envp.data(), limits, groups.fds, most_fds,
                 report[1]);
  }
  ::close(report[1]);
  // With our copy of the write end closed, the read waits until the child reports or its end
  // closes at exec: 4 bytes carry an errno, 0 bytes mean no failure was reported.
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err) && err != 0) {
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return err;
  }
  *pid = child;
  return 0;
}

}  // namespace

struct Process::State {
  pid_t pid = -1;
  int out = -1;    // our end of the capture pipe
  int err = -1;    // our end of standard error's own pipe
  int in = -1;     // our end of the input pipe
  int pidfd = -1;  // readable once the child has ended
  // Once the child is reaped its pid may go to another process, so reap() then answers without
  // asking the kernel again.
  bool reaped = false;
  int status = 0;
  std::size_t output_cap = 0;
  std::optional<Clock::time_point> deadline;
  std::string error_tail;  // the end of standard error, for a talking child

  ~State() {
    close_fd(out);
    close_fd(err);
    close_fd(in);
    close_fd(pidfd);
  }

  // Reaps the child when it has ended; blocks for it when `block`.
  bool reap(bool block) {
    if (reaped) return true;
    for (;;) {
      pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
      if (r == pid) return reaped = true;
      if (r < 0 && errno == EINTR) continue;
      // ECHILD: reaped by someone else; nothing is left to wait for.
      if (r < 0) return reaped = true;
      return false;
    }
  }

  // The negative pid signals the whole group, so helpers the child started in it are killed too.
  void kill_group() { ::kill(-pid, SIGKILL); }

  // Reads what is ready into `into`, keeping at most the cap; closes the
  // pipe at its end.
  void read_pipe(int& fd, std::string& into, bool& truncated) {
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      close_fd(fd);
      return;
    }
    // Taking the smaller value first keeps the unsigned subtraction from wrapping. With a cap of
    // 100 and 90 bytes kept, a read of 25 adds 10 and sets truncated; at 100 kept the room is 0,
    // yet the pipe is still drained so the child does not block.
    const std::size_t room = output_cap - std::min(output_cap, into.size());
    const std::size_t keep = std::min(room, static_cast<std::size_t>(n));
    into.append(buf, keep);
    if (keep < static_cast<std::size_t>(n)) truncated = true;
  }

  // Keeps only the last few kilobytes, so a chatty child never fills its pipe.
  void read_error_tail() {
    constexpr std::size_t kTail = 4096;
    bool cut = false;
    read_pipe(err, error_tail, cut);
    if (error_tail.size() > kTail) error_tail.erase(0, error_tail.size() - kTail);
  }

  // Milliseconds for poll, or -1 for no limit. The time left is rounded up, so poll does not wake
  // just before the deadline and spin. With 200 ms left and no pidfd this gives 50 while the child
  // runs and 200 once it has ended.
  int poll_timeout(bool ended) const {
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(0, left));
    }
    if (!ended && pidfd < 0) timeout = timeout < 0 ? kLookAgainMs : std::min(timeout, kLookAgainMs);
    return timeout;
  }
};

Result<Process> Process::start(const ProcessOptions& options, bool* program_missing) {
  if (program_missing) *program_missing = false;
  if (options.argv.empty()) return fail("No program was given.");
  int out_ends[2] = {-1, -1};
  int err_ends[2] = {-1, -1};
  int in_ends[2] = {-1, -1};
  const bool capture = options.out == ProcessOutput::capture ||
                       options.out == ProcessOutput::capture_apart ||
                       options.err == ProcessOutput::capture;
  const bool apart = options.err == ProcessOutput::capture_apart;
  auto close_all = [&] {
    for (int* fd :
         {&out_ends[0], &out_ends[1], &err_ends[0], &err_ends[1], &in_ends[0], &in_ends[1]}) {
      close_fd(*fd);
    }
  };
  if ((capture && ::pipe2(out_ends, O_CLOEXEC) != 0) ||
      (apart && ::pipe2(err_ends, O_CLOEXEC) != 0) ||
      (options.pipe_input && ::pipe2(in_ends, O_CLOEXEC) != 0)) {
    const int err = errno;
    close_all();
    return fail(system_error(err));
  }
  if (options.pipe_input) {
    // write_input depends on both settings: a child that has gone shows up as a write error, and a
    // full pipe as EAGAIN, which lets it keep its deadline.
    ignore_broken_pipes();
    ::fcntl(in_ends[1], F_SETFL, ::fcntl(in_ends[1], F_GETFL) | O_NONBLOCK);
  }
  auto state = std::make_unique<State>();
  // Our ends move to the state and leave -1 behind, so close_all below closes just the child's
  // ends.
  state->out = std::exchange(out_ends[0], -1);
  state->err = std::exchange(err_ends[0], -1);
  state->in = std::exchange(in_ends[1], -1);
  state->output_cap = options.output_cap;
  if (options.time_limit) state->deadline = Clock::now() + *options.time_limit;
  const ChildEnds ends{out_ends[1], err_ends[1], in_ends[0]};
  const bool forked = options.limits.any() || !options.join_groups.empty();
  const int err =
      forked ? spawn_limited(options, ends, &state->pid) : spawn(options, ends, &state->pid);
  // Needed on success too: while we still held the write end of the child's output, reading it
  // would never reach the end of file.
  close_all();
  if (err != 0) {
    if (program_missing) *program_missing = err == ENOENT;
    return fail(system_error(err));
  }
  // Stays -1 where the kernel has no pidfd_open; waiting then falls back to looking every
  // kLookAgainMs.
  state->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, state->pid, 0));
  return Process(std::move(state));
}

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;

// Kills and reaps a child that is not reaped yet, so dropping a Process ends its program; one that
// should run on goes to ProcessReaper::adopt. A moved-from Process has no state and does nothing.
Process::~Process() {
  if (!state_ || state_->reaped) return;
  state_->kill_group();
  state_->reap(true);
}

std::int64_t Process::pid() const { return state_ ? state_->pid : -1; }

namespace {

// A past deadline gives 0, so poll just looks; a far one is held to 1 << 30 ms, about 12 days,
// which fits an int.
int millis_until(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

}  // namespace

// Writes first and polls only when the pipe is full, so bytes that fit are sent even after the
// deadline. On failure some of the bytes may already have gone, and the caller is not told how
// many.
Status Process::write_input(std::string_view bytes, Clock::time_point deadline) {
  State& s = *state_;
  if (s.in < 0) return fail("the program's input is closed");
  while (!bytes.empty()) {
    ssize_t n = ::write(s.in, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return fail(system_error(errno));
    if (Clock::now() >= deadline) return fail("timed out");
    pollfd fd{s.in, POLLOUT, 0};
    if (::poll(&fd, 1, millis_until(deadline)) < 0 && errno != EINTR)
      return fail(system_error(errno));
  }
  return ok_status();
}

// Returns after one read of at most 64 KiB, appended to `into`; output_cap plays no part here.
// Standard error is drained along the way, because a child blocked on a full error pipe would
// never get to write its output.
ProcessRead Process::read_output(std::string& into, Clock::time_point deadline, std::string* why) {
  State& s = *state_;
  if (s.out < 0) return ProcessRead::ended;
  for (;;) {
    pollfd fds[2] = {{s.out, POLLIN, 0}, {s.err, POLLIN, 0}};
    int ready = ::poll(fds, s.err >= 0 ? 2 : 1, millis_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      if (why) *why = system_error(errno);
      return ProcessRead::failed;
    }
    if (ready == 0) return ProcessRead::timed_out;
    if (s.err >= 0 && fds[1].revents != 0) s.read_error_tail();
    if (fds[0].revents == 0) continue;
    char buf[65536];
    ssize_t n = ::read(s.out, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      if (why) *why = system_error(errno);
      return ProcessRead::failed;
    }
    if (n == 0) {
      // The closed descriptor makes later calls return ended at once.
      close_fd(s.out);
      return ProcessRead::ended;
    }
    into.append(buf, static_cast<std::size_t>(n));
    return ProcessRead::data;
  }
}

// Reads on until standard error closes or the deadline passes, so that the last words of a child
// about to end are included, then returns the part that was kept.
std::string Process::error_tail(Clock::time_point deadline) {
  State& s = *state_;
  while (s.err >= 0) {
    pollfd fd{s.err, POLLIN, 0};
    int ready = ::poll(&fd, 1, millis_until(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    s.read_error_tail();
  }
  return s.error_tail;
}

// Blocks until the child is reaped. Its output pipe stays open, so what it wrote before can still
// be read.
void Process::kill() {
  if (!state_ || state_->reaped) return;
  close_fd(state_->in);
  state_->kill_group();
  state_->reap(true);
}

// Goes on until both pipes are closed and the child has ended, as neither implies the other: a
// grandchild can hold a pipe open after the child has gone, and a child can close its output and
// run on.
ProcessExit Process::wait() {
  ProcessExit exit;
  State& s = *state_;
  bool ended = s.reaped;
  while (s.out >= 0 || s.err >= 0 || !ended) {
    if (s.deadline && Clock::now() >= *s.deadline) {
      exit.timed_out = true;
      break;
    }
    const int timeout = s.poll_timeout(ended);
    pollfd fds[3];
    nfds_t n = 0;
    // Closed pipes are left out, so places shift: once standard output has closed, standard error
    // sits at 0. These two remember each place, or -1 when it is absent.
    const int out_at = s.out >= 0 ? static_cast<int>(n) : -1;
    if (s.out >= 0) fds[n++] = {s.out, POLLIN, 0};
    const int err_at = s.err >= 0 ? static_cast<int>(n) : -1;
    if (s.err >= 0) fds[n++] = {s.err, POLLIN, 0};
    if (!ended && s.pidfd >= 0) fds[n++] = {s.pidfd, POLLIN, 0};
    if (::poll(fds, n, timeout) < 0 && errno != EINTR) break;
    if (out_at >= 0 && fds[out_at].revents != 0) s.read_pipe(s.out, exit.output, exit.truncated);
    if (err_at >= 0 && fds[err_at].revents != 0) {
      s.read_pipe(s.err, exit.error_output, exit.truncated);
    }
    if (!ended) ended = s.reap(false);
  }
  // The kill comes before the blocking reap below, which would otherwise wait for a child that may
  // never end.
  if (exit.timed_out) s.kill_group();
  close_fd(s.out);
  close_fd(s.err);
  s.reap(true);
  if (WIFEXITED(s.status)) exit.code = WEXITSTATUS(s.status);
  if (WIFSIGNALED(s.status)) exit.signal = WTERMSIG(s.status);
  return exit;
}

// The mutex guards `children` and `stopping`; the pipe wakes the thread out of its poll when
// either has changed.
struct ProcessReaper::State {
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<Process::State>> children;
  bool stopping = false;
  int wake[2] = {-1, -1};
  std::thread thread;

  ~State() {
    close_fd(wake[0]);
    close_fd(wake[1]);
  }

  void poke() { (void)!::write(wake[1], "x", 1); }

  void drain() {
    char buf[64];
    while (::read(wake[0], buf, sizeof buf) > 0) {
    }
  }

  // Waits for any child to end, or for a new child or the stop.
  void run() {
    for (;;) {
      std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
      int timeout = -1;
      {
        // The list is copied under the lock but polled without it, so adopt() and running() need
        // not wait for a child to end. Only this thread erases children, so the copied pidfds stay
        // open meanwhile.
        std::lock_guard<std::mutex> g(mutex);
        if (stopping) return;
        for (const auto& child : children) {
          if (child->pidfd >= 0) {
            fds.push_back({child->pidfd, POLLIN, 0});
          } else {
            timeout = kLookAgainMs;
          }
        }
      }
      ::poll(fds.data(), fds.size(), timeout);
      drain();
      std::lock_guard<std::mutex> g(mutex);
      // Each child is asked, whichever descriptor ended the poll, which also covers those without
      // a pidfd.
      std::erase_if(children, [](const auto& child) { return child->reap(false); });
    }
  }
};

ProcessReaper::ProcessReaper(std::string thread_name) : state_(std::make_unique<State>()) {
  if (::pipe2(state_->wake, O_CLOEXEC | O_NONBLOCK) != 0)
    fatal("the process reaper could not make its wake-up pipe");
  state_->thread = std::thread([s = state_.get(), name = std::move(thread_name)] {
    name_this_thread(name);
    s->run();
  });
}

// The thread holds a bare pointer to the state, so it must be joined before the state goes.
// Children still running are neither killed nor waited for.
ProcessReaper::~ProcessReaper() {
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->stopping = true;
  }
  state_->poke();
  state_->thread.join();
}

// Taking the state out leaves `child` empty, so its destructor does not kill the program. Our pipe
// ends are closed, as nobody will read or write them any more.
void ProcessReaper::adopt(Process child) {
  std::unique_ptr<Process::State> s = std::move(child.state_);
  if (!s) return;
  close_fd(s->out);
  close_fd(s->err);
  close_fd(s->in);
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->children.push_back(std::move(s));
  }
  // Comes after the child is in the list, so the woken thread finds it there and polls its pidfd.
  state_->poke();
}

std::size_t ProcessReaper::running() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->children.size();
}

}  // namespace mentovo
