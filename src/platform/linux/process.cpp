#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string system_error(int err) { return std::strerror(err); }

void route(posix_spawn_file_actions_t* actions, int fd, ProcessOutput where, int pipe_end) {
  switch (where) {
    case ProcessOutput::inherit:
      break;
    case ProcessOutput::discard:
      posix_spawn_file_actions_addopen(actions, fd, "/dev/null", O_WRONLY, 0);
      break;
    case ProcessOutput::capture:
      posix_spawn_file_actions_adddup2(actions, pipe_end, fd);
      break;
  }
}

// Starts the child in a group (or session) of its own, its input on
// /dev/null and its output routed as asked. The errno of the failure, or 0.
int spawn(const ProcessOptions& options, int pipe_end, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  route(&actions, 1, options.out, pipe_end);
  route(&actions, 2, options.err, pipe_end);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (options.own_session) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  } else {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int err = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

}  // namespace

struct Process::State {
  pid_t pid = -1;
  int out = -1;    // our end of the capture pipe
  int pidfd = -1;  // readable once the child has ended
  bool reaped = false;
  int status = 0;
  std::size_t output_cap = 0;
  std::optional<Clock::time_point> deadline;

  ~State() {
    close_fd(out);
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

  void kill_group() { ::kill(-pid, SIGKILL); }

  // Reads what is ready; closes the pipe at its end.
  void read_output(ProcessExit& exit) {
    char buf[65536];
    ssize_t n = ::read(out, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      close_fd(out);
      return;
    }
    const std::size_t room = output_cap - std::min(output_cap, exit.output.size());
    const std::size_t keep = std::min(room, static_cast<std::size_t>(n));
    exit.output.append(buf, keep);
    if (keep < static_cast<std::size_t>(n)) exit.truncated = true;
  }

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
  int ends[2] = {-1, -1};
  const bool capture =
      options.out == ProcessOutput::capture || options.err == ProcessOutput::capture;
  if (capture && ::pipe2(ends, O_CLOEXEC) != 0) return fail(system_error(errno));
  auto state = std::make_unique<State>();
  state->out = ends[0];
  state->output_cap = options.output_cap;
  if (options.time_limit) state->deadline = Clock::now() + *options.time_limit;
  const int err = spawn(options, ends[1], &state->pid);
  close_fd(ends[1]);
  if (err != 0) {
    if (program_missing) *program_missing = err == ENOENT;
    return fail(system_error(err));
  }
  state->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, state->pid, 0));
  return Process(std::move(state));
}

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;

Process::~Process() {
  if (!state_ || state_->reaped) return;
  state_->kill_group();
  state_->reap(true);
}

std::int64_t Process::pid() const { return state_ ? state_->pid : -1; }

ProcessExit Process::wait() {
  ProcessExit exit;
  State& s = *state_;
  bool ended = s.reaped;
  while (s.out >= 0 || !ended) {
    if (s.deadline && Clock::now() >= *s.deadline) {
      exit.timed_out = true;
      break;
    }
    const int timeout = s.poll_timeout(ended);
    pollfd fds[2];
    nfds_t n = 0;
    if (s.out >= 0) fds[n++] = {s.out, POLLIN, 0};
    if (!ended && s.pidfd >= 0) fds[n++] = {s.pidfd, POLLIN, 0};
    if (::poll(fds, n, timeout) < 0 && errno != EINTR) break;
    if (s.out >= 0 && fds[0].revents != 0) s.read_output(exit);
    if (!ended) ended = s.reap(false);
  }
  if (exit.timed_out) s.kill_group();
  close_fd(s.out);
  s.reap(true);
  if (WIFEXITED(s.status)) exit.code = WEXITSTATUS(s.status);
  if (WIFSIGNALED(s.status)) exit.signal = WTERMSIG(s.status);
  return exit;
}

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
      std::erase_if(children, [](const auto& child) { return child->reap(false); });
    }
  }
};

ProcessReaper::ProcessReaper(std::string thread_name) : state_(std::make_unique<State>()) {
  if (::pipe2(state_->wake, O_CLOEXEC | O_NONBLOCK) != 0) fatal("the process reaper could not make its wake-up pipe");
  state_->thread = std::thread([s = state_.get(), name = std::move(thread_name)] {
    name_this_thread(name);
    s->run();
  });
}

ProcessReaper::~ProcessReaper() {
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->stopping = true;
  }
  state_->poke();
  state_->thread.join();
}

void ProcessReaper::adopt(Process child) {
  std::unique_ptr<Process::State> s = std::move(child.state_);
  if (!s) return;
  close_fd(s->out);
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->children.push_back(std::move(s));
  }
  state_->poke();
}

std::size_t ProcessReaper::running() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->children.size();
}

}  // namespace mentovo
