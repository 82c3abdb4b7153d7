/*
 * Runs real child processes and checks what a caller gets back: output, exit code or signal,
 * limits, environment, and who reaps the child. Most tests fill in ProcessOptions, start a Process
 * and read the ProcessExit from wait, while /proc and waitpid give a view of the child that
 * doesn't depend on the class under test. The last tests hand children to a ProcessReaper, which
 * takes over the duty to reap them.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace mentovo {
namespace {

using namespace std::chrono_literals;

ProcessOptions shell(const std::string& script) {
  ProcessOptions options;
  options.argv = {"/bin/sh", "-c", script};
  options.time_limit = 10s;  // a broken case fails instead of hanging the suite
  return options;
}

ProcessExit run(const ProcessOptions& options) {
  auto process = Process::start(options);
  EXPECT_TRUE(process.ok()) << process.error();
  // EXPECT doesn't leave the function, so a failed start gives a default ProcessExit here instead
  // of dereferencing an empty result.
  return process ? process->wait() : ProcessExit{};
}

// Fields of /proc/PID/stat after the name: state, ppid, pgrp, session.
struct ProcStat {
  char state = '?';
  long pgrp = 0;
  long session = 0;
};

std::optional<ProcStat> proc_stat(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name stands in parentheses and may itself hold spaces or a ')', so the last ')' is the
  // only sure end of it. From "42 (a) b) S 1 42 42" the text after that and one space is "S 1 42
  // 42": state S, parent 1, group 42, session 42.
  auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  ProcStat stat;
  long ppid = 0;
  rest >> stat.state >> ppid >> stat.pgrp >> stat.session;
  return stat;
}

// Gone, or a zombie of some other parent: it runs no more.
bool ended_soon(long pid) {
  // Polled because a grandchild isn't ours to wait for: its signal takes effect, and its new
  // parent reaps it, at a time we can't know.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    auto stat = proc_stat(pid);
    if (!stat || stat->state == 'Z' || stat->state == 'X') return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Our child was reaped: there is nothing left to wait for.
bool reaped(std::int64_t pid) {
  int status = 0;
  // With WNOHANG a running child gives 0 and an ended one gives its pid. Only a pid that is no
  // longer our child fails with ECHILD. Asking about an unreaped zombie reaps it, so call this
  // once the owner should be done.
  return ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(Process, ReportsOutputAndHowTheChildEnded) {
  struct Case {
    const char* what;
    ProcessOptions options;
    std::string output;
    int code;
    int signal;
  };
  ProcessOptions echo;
  echo.argv = {"/bin/echo", "two words", "; not a shell"};
  ProcessOptions joined = shell("echo out; echo err >&2");
  joined.err = ProcessOutput::capture;
  ProcessOptions dropped = shell("echo out; echo err >&2");
  dropped.err = ProcessOutput::discard;
  // In the signal case $$ is the shell's own pid, so the shell ends itself. The code is then -1
  // and signal holds the number; after a normal exit signal is 0.
  const Case cases[] = {
      {"arguments are passed as they are", echo, "two words ; not a shell\n", 0, 0},
      {"exit code", shell("printf partial; exit 3"), "partial", 3, 0},
      {"ended by a signal", shell("kill -TERM $$"), "", -1, SIGTERM},
      {"standard input reads nothing", shell("cat; echo done"), "done\n", 0, 0},
      {"standard error joins the output", joined, "out\nerr\n", 0, 0},
      {"standard error discarded", dropped, "out\n", 0, 0},
  };
  for (const auto& c : cases) {
    auto exit = run(c.options);
    EXPECT_EQ(exit.output, c.output) << c.what;
    EXPECT_EQ(exit.code, c.code) << c.what;
    EXPECT_EQ(exit.signal, c.signal) << c.what;
    EXPECT_FALSE(exit.timed_out) << c.what;
    EXPECT_FALSE(exit.truncated) << c.what;
  }
}

TEST(Process, KeepsOutputUpToTheCapAndStillDrainsTheRest) {
  // 300000 bytes are more than a Linux pipe holds by default (64 KiB), so head could not finish if
  // reading stopped at the cap of 1000.
  auto options = shell("head -c 300000 /dev/zero");
  options.output_cap = 1000;
  auto exit = run(options);
  EXPECT_EQ(exit.output.size(), 1000u);
  EXPECT_TRUE(exit.truncated);
  EXPECT_EQ(exit.code, 0);  // the writer was never blocked on a full pipe
}

TEST(Process, TimeLimitEndsTheWholeGroupAndReapsTheChild) {
  // The shell prints the pid of its background sleep and then waits, so both are alive when the
  // limit strikes.
  auto options = shell("sleep 30 & echo $!; wait");
  options.time_limit = 300ms;
  auto process = Process::start(options);
  ASSERT_TRUE(process.ok()) << process.error();
  const auto started = std::chrono::steady_clock::now();
  auto exit = process->wait();
  // The sleep inherited the output pipe. Were only the shell killed, the pipe would stay open and
  // reading to its end could take the full 30 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(exit.timed_out);
  EXPECT_EQ(exit.signal, SIGKILL);
  // What was written before the kill is still returned, and it holds the grandchild's pid.
  const long grandchild = std::stol(exit.output);
  EXPECT_TRUE(ended_soon(grandchild)) << "the grandchild outlived the limit";
  EXPECT_TRUE(reaped(process->pid()));
}

TEST(Process, StartsInAGroupOrSessionOfItsOwn) {
  for (bool own_session : {false, true}) {
    ProcessOptions options;
    options.argv = {"/bin/sleep", "30"};
    options.out = ProcessOutput::discard;
    options.own_session = own_session;
    auto process = Process::start(options);
    ASSERT_TRUE(process.ok()) << process.error();
    // Read without polling, so the group or session must already be in place when start returns.
    auto stat = proc_stat(process->pid());
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->pgrp, process->pid()) << own_session;
    // A session leader's session id is its own pid. Without own_session the child leads a group
    // but stays in our session, so the two ids differ.
    EXPECT_EQ(stat->session == process->pid(), own_session);
  }
}

TEST(Process, StandardErrorApartAndAWorkingFolderWithOrWithoutLimits) {
  // Setting a limit must not change how the streams, folder and exit code behave, so both rounds
  // expect the same.
  for (bool limited : {false, true}) {
    auto options = shell("pwd; echo err >&2; exit 4");
    options.err = ProcessOutput::capture_apart;
    options.working_dir = "/usr";
    if (limited) options.limits.file_bytes = 1 << 20;
    auto exit = run(options);
    EXPECT_EQ(exit.output, "/usr\n") << limited;
    EXPECT_EQ(exit.error_output, "err\n") << limited;
    EXPECT_EQ(exit.code, 4) << limited;
  }
}

TEST(Process, LimitsHoldInTheChildAndWhatItStarts) {
  auto options = shell("ulimit -t; ulimit -v; ulimit -f; ulimit -n; ulimit -c");
  options.limits = {
      .cpu_seconds = 7, .memory_bytes = 512ull << 20, .file_bytes = 1 << 20, .open_files = 64};
  // The lines follow the order of the ulimit calls: 512 MiB is 524288 KiB, and 1 MiB is 2048
  // blocks of 512 bytes. The last line, 0, is the core file size, which no option here sets.
  auto exit = run(options);
  // ulimit counts memory in KiB and file sizes in 512-byte blocks.
  EXPECT_EQ(exit.output, "7\n524288\n2048\n64\n0\n");

  // A descriptor opened without close-on-exec stays behind.
  int leaked[2];
  ASSERT_EQ(::pipe(leaked), 0);
  options = shell("ls /proc/self/fd");
  options.limits.open_files = 64;
  exit = run(options);
  ::close(leaked[0]);
  ::close(leaked[1]);
  EXPECT_EQ(exit.output.find(std::to_string(leaked[1])), std::string::npos) << exit.output;

  // Starts afresh so the shell's time limit doesn't carry over. The limit on open files set below
  // stays for the sleeper too, since only argv and out change after it.
  options = ProcessOptions{};
  options.argv = {"mentovo-no-such-program"};
  options.limits.open_files = 64;
  bool missing = false;
  auto process = Process::start(options, &missing);
  EXPECT_FALSE(process.ok());
  EXPECT_TRUE(missing);

  options.argv = {"/bin/sleep", "30"};
  options.out = ProcessOutput::discard;
  auto sleeper = Process::start(options);
  ASSERT_TRUE(sleeper.ok()) << sleeper.error();
  auto group = proc_stat(sleeper->pid());
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->pgrp, sleeper->pid());
}

// Our probe variables the child's environment holds, sorted.
std::string probe_variables(const std::string& environment) {
  std::vector<std::string> found;
  std::istringstream lines(environment);
  for (std::string line; std::getline(lines, line);) {
    // MENTOVO_PROBE has no "=" here, so it also finds MENTOVO_PROBE_TOKEN.
    if (line.starts_with("LC_PROBE=") || line.starts_with("MENTOVO_PROBE") ||
        line.starts_with("SET=")) {
      found.push_back(line);
    }
  }
  std::sort(found.begin(), found.end());
  std::string out;
  // Every entry ends in a space, hence the trailing space in the expected strings.
  for (const auto& line : found) out += line + " ";
  return out;
}

TEST(Process, TheChildInheritsOnlyTheNamedVariables) {
  ::setenv("MENTOVO_PROBE_TOKEN", "token", 1);
  ::setenv("LC_PROBE", "locale", 1);
  struct Case {
    const char* what;
    std::optional<std::vector<std::string>> inherit;
    std::string environment;
  };
  // "LC_*" matches by beginning, while "MENTOVO_PROBE" without a star must match a whole name and
  // so leaves MENTOVO_PROBE_TOKEN out. An empty list inherits nothing, unlike no list, which
  // inherits all. SET comes from options.env and arrives in each case.
  const Case cases[] = {
      {"all by default", std::nullopt, "LC_PROBE=locale MENTOVO_PROBE_TOKEN=token SET=1 "},
      {"by name and by beginning", std::vector<std::string>{"LC_*", "MENTOVO_PROBE"},
       "LC_PROBE=locale SET=1 "},
      {"none", std::vector<std::string>{}, "SET=1 "},
  };
  for (const auto& c : cases) {
    for (bool limited : {false, true}) {
      ProcessOptions options;
      options.argv = {"/usr/bin/env"};
      options.inherit_env = c.inherit;
      options.env = {{"SET", "1"}};
      if (limited) options.limits.open_files = 64;
      EXPECT_EQ(probe_variables(run(options).output), c.environment)
          << c.what << (limited ? ", limited" : "");
    }
  }
  ::unsetenv("MENTOVO_PROBE_TOKEN");
  ::unsetenv("LC_PROBE");
}

TEST(Process, AMissingProgramIsToldApart) {
  ProcessOptions options;
  options.argv = {"mentovo-no-such-program"};
  bool missing = false;
  auto process = Process::start(options, &missing);
  EXPECT_FALSE(process.ok());
  EXPECT_TRUE(missing);
  EXPECT_FALSE(process.error().empty());
}

TEST(Process, AChildDroppedUnwaitedIsKilledAndReaped) {
  std::int64_t pid = 0;
  const auto started = std::chrono::steady_clock::now();
  {
    ProcessOptions options;
    options.argv = {"/bin/sleep", "30"};
    auto process = Process::start(options);
    ASSERT_TRUE(process.ok()) << process.error();
    pid = process->pid();
  }
  // The sleep lasts 30 seconds, so leaving the block this quickly means the child was killed, not
  // waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(reaped(pid));
}

TEST(ProcessReaper, ReapsAdoptedChildrenOnItsOwnThread) {
  ProcessReaper reaper("test-reaper");
  std::vector<std::int64_t> pids;
  // One child ends almost at once and the other a little later, so the reaper has to handle both a
  // quick end and one it must wait for.
  for (const char* seconds : {"0", "0.2"}) {
    ProcessOptions options;
    options.argv = {"/bin/sleep", seconds};
    options.out = ProcessOutput::inherit;
    auto process = Process::start(options);
    ASSERT_TRUE(process.ok()) << process.error();
    // The pid is noted before the move, after which the process belongs to the reaper.
    pids.push_back(process->pid());
    reaper.adopt(std::move(*process));
  }
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (reaper.running() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(reaper.running(), 0u);
  // Asked only after running() has reached 0, because an earlier waitpid could itself take the
  // child from the reaper.
  for (auto pid : pids) EXPECT_TRUE(reaped(pid)) << pid;
}

TEST(ProcessReaper, NeitherWaitsForNorKillsAChildStillRunning) {
  std::int64_t pid = 0;
  {
    ProcessReaper reaper("test-reaper");
    ProcessOptions options;
    options.argv = {"/bin/sleep", "30"};
    options.out = ProcessOutput::discard;
    auto process = Process::start(options);
    ASSERT_TRUE(process.ok()) << process.error();
    pid = process->pid();
    reaper.adopt(std::move(*process));
  }
  // The reaper is gone by now. A missing entry would mean it reaped the child, and state Z that
  // the child was killed. No owner is left, so the test kills and reaps it itself.
  auto stat = proc_stat(pid);
  ASSERT_TRUE(stat.has_value());
  EXPECT_NE(stat->state, 'Z');
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
}

}  // namespace
}  // namespace mentovo
