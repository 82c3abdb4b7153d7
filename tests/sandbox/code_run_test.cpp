// Real runs under bubblewrap: the interpreters of this machine, the time
// limit, the output cap and what a program may not reach.

#include "sandbox/code_run.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/fake/fake_opener.hpp"
#include "platform/files.hpp"
#include "platform/linux/bubblewrap_isolation.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

class SandboxRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not under /tmp, which the program sees as a private folder of its own.
    std::string tmpl = std::string(MENTOVO_BUILD_DIR) + "/sandbox-test-XXXXXX";
    root = fs::path(::mkdtemp(tmpl.data()));
    place.folder = root / "Mentovo Sandbox";
    fs::create_directories(place.folder);
    place.isolation = isolation.get();
    place.opener = &opener;
  }
  void TearDown() override { fs::remove_all(root); }

  Result<json> run(const std::string& file, const std::string& program) {
    std::ofstream(place.folder / file) << program;
    return run_sandbox_file(place, file);
  }

  fs::path root;
  std::shared_ptr<Isolation> isolation = make_bubblewrap_isolation();
  fake::FakeOpener opener;
  CodeRunPlace place;
};

TEST_F(SandboxRun, HelloInPythonAndNode) {
  auto py = run("hello.py", "print('hi from python')\n");
  ASSERT_TRUE(py) << py.error();
  EXPECT_EQ(*py, (json{{"code", 0}, {"stdout", "hi from python\n"}, {"stderr", ""}}));
  auto js = run("hello.js", "console.log('hi from node')\n");
  ASSERT_TRUE(js) << js.error();
  EXPECT_EQ(*js, (json{{"code", 0}, {"stdout", "hi from node\n"}, {"stderr", ""}}));
}

TEST_F(SandboxRun, ExitCodesAndSignals) {
  auto three = run("three.py", "import sys\nsys.stderr.write('bad\\n')\nsys.exit(3)\n");
  ASSERT_TRUE(three) << three.error();
  EXPECT_EQ(*three, (json{{"code", 3}, {"stdout", ""}, {"stderr", "bad\n"}}));
  // Killed by a signal, a program has no exit code.
  auto killed = run("killed.py", "import os, signal\nos.kill(os.getpid(), signal.SIGKILL)\n");
  ASSERT_TRUE(killed) << killed.error();
  EXPECT_TRUE((*killed)["code"].is_null()) << killed->dump();
}

TEST_F(SandboxRun, OutputIsCutTo4000Characters) {
  auto r = run("long.py", "print('é' * 10000)\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["stdout"].get<std::string>(), [] {
    std::string s;
    for (int i = 0; i < 4000; ++i) s += "é";
    return s;
  }());
}

long peak_rss_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST_F(SandboxRun, AGigabyteOfOutputIsDrainedWithBoundedMemory) {
  auto r = run("flood.py",
               "import sys\nb = 'x' * 65536\nfor _ in range(16384):\n    sys.stdout.write(b)\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["code"], 0);
  EXPECT_EQ((*r)["stdout"].get<std::string>(), std::string(4000, 'x'));
  EXPECT_LT(peak_rss_kb(), 200 * 1024);
}

// The processes whose command line holds `mark`.
int processes_marked(const std::string& mark) {
  int found = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    // A process that ends while it is read fails the read: it is not counted.
    try {
      std::ifstream in(entry.path() / "cmdline");
      std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (cmdline.find(mark) != std::string::npos) ++found;
    } catch (const std::exception&) {
    }
  }
  return found;
}

template <typename Check>
bool within(std::chrono::seconds limit, Check check) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST_F(SandboxRun, TheTimeLimitEndsTheProgramAndEverythingItStarted) {
  place.time_limit = 8s;  // time for the interpreter to start its child on a busy machine
  const std::string mark = "30." + std::to_string(::getpid()) + "7";
  const std::string program =
      "import os, time\nif os.fork() == 0:\n    os.execv('/bin/sleep', "
      "['sleep', '" +
      mark + "'])\ntime.sleep(30)\n";
  auto ran = std::async(std::launch::async, [&] { return run("sleeper.py", program); });
  EXPECT_TRUE(within(15s, [&] { return processes_marked(mark) > 0; }))
      << "the program's child never started";
  auto r = ran.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Stopped after 20 seconds (the program took too long).");
  EXPECT_TRUE(within(5s, [&] { return processes_marked(mark) == 0; }))
      << "a process of the run outlived its time limit";
}

// A listening socket on the loopback address; its port.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(SandboxRun, AProgramReachesNothingButItsFolder) {
  Listener listener;
  std::ofstream(root / "secret.txt") << "secret";
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  struct Case {
    std::string what;
    std::string attempt;  // Python statements that raise when blocked
  };
  const std::vector<Case> cases = {
      {"write beside the folder",
       "open(" + json((root / "outside.txt").string()).dump() + ", 'w').write('x')"},
      {"write into the system", "open('/usr/mentovo-probe', 'w').write('x')"},
      {"read a file beside the folder",
       "print(open(" + json((root / "secret.txt").string()).dump() + ").read())"},
      {"list the user's home", "print(os.listdir(" + json(std::string(home)).dump() + "))"},
      {"open a socket",
       "socket.create_connection(('127.0.0.1', " + std::to_string(listener.port()) + "), 2)"},
      {"take 2 GB of memory", "x = bytearray(2 * 1024 ** 3)"},
  };
  for (const auto& c : cases) {
    auto r =
        run("probe.py", "import os, socket\ntry:\n    " + c.attempt +
                            "\n    print('REACHED')\nexcept Exception as e:\n    print('BLOCKED', "
                            "type(e).__name__)\n");
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    // A build under /tmp puts the place beside the folder inside the program's own
    // private /tmp, where a write may succeed; what matters is that ours is untouched.
    if (c.what == "write beside the folder" && root.string().rfind("/tmp/", 0) == 0) continue;
    EXPECT_EQ((*r)["stdout"].get<std::string>().rfind("BLOCKED", 0), 0u)
        << c.what << ": " << r->dump();
  }
  EXPECT_FALSE(fs::exists(root / "outside.txt"));
  // Its own folder is writable, and its working folder; so is a private /tmp.
  auto own = run("own.py", "open('made.txt', 'w').write('ok')\nopen('/tmp/t', 'w').write('ok')\n");
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ((*own)["code"], 0);
  EXPECT_TRUE(fs::exists(place.folder / "made.txt"));
}

// Tokens of the user's session stay out of every process the program can
// see, bubblewrap's own first process too.
TEST_F(SandboxRun, NoProcessInsideHoldsOurEnvironment) {
  ::setenv("MENTOVO_SESSION_TOKEN", "token-of-the-users-session", 1);
  auto r = run("environ.py",
               "import os\nprint(' '.join(sorted(os.environ)))\nfor pid in sorted(p for p in "
               "os.listdir('/proc') "
               "if p.isdigit()):\n    print(pid, open('/proc/%s/environ' % pid, "
               "'rb').read().replace(b'\\0', b' '))\n");
  ::unsetenv("MENTOVO_SESSION_TOKEN");
  ASSERT_TRUE(r) << r.error();
  const std::string out = (*r)["stdout"];
  EXPECT_TRUE(out.starts_with("HOME LANG PATH PWD PYTHONIOENCODING TMPDIR\n")) << out;
  EXPECT_NE(out.find("\n1 b"), std::string::npos)
      << "the first process was not read: " << r->dump();
  EXPECT_EQ(out.find("token-of-the-users-session"), std::string::npos) << out;
}

// Groups this process made for runs and left behind, in every hierarchy
// it belongs to.
std::vector<fs::path> groups_left_behind() {
  std::vector<fs::path> left;
  const std::string ours = "mentovo-run-" + std::to_string(::getpid()) + "-";
  std::ifstream in("/proc/self/cgroup");
  std::error_code ec;
  for (std::string line; std::getline(in, line);) {
    const std::string own = line.substr(line.rfind(':') + 1);
    for (const auto& hierarchy : fs::directory_iterator("/sys/fs/cgroup", ec)) {
      for (const auto& entry :
           fs::directory_iterator(hierarchy.path() / fs::path(own).relative_path(), ec)) {
        if (entry.path().filename().string().starts_with(ours)) left.push_back(entry.path());
      }
    }
  }
  return left;
}

// The whole run is bounded, not each process: many processes together can
// neither fork without end nor hold more memory than one may.
TEST_F(SandboxRun, TheWholeRunIsBounded) {
  const RunBound bound = sandbox_run_bound();
  if (bound == RunBound::task_rlimit && ::getuid() == 0) {
    GTEST_SKIP() << "no control group here, and a root user's tasks are not counted";
  }
  place.time_limit =
      60s;  // a loaded machine is slow to fill memory; the bounds stop these, not the clock
  auto bomb =
      run("bomb.py",
          "import os, time\nmade = 0\ntry:\n    while made < 1500:\n        if os.fork() == 0:\n"
          "            time.sleep(20)\n            os._exit(0)\n        made += 1\n    "
          "print('ALL', made)\n"
          "except OSError:\n    print('STOPPED', made)\n");
  ASSERT_TRUE(bomb) << bomb.error();
  const std::string forked = (*bomb)["stdout"];
  ASSERT_TRUE(forked.starts_with("STOPPED ")) << bomb->dump();
  EXPECT_LT(std::stoi(forked.substr(8)), 64) << forked;
  if (bound == RunBound::task_rlimit) {
    GTEST_SKIP() << "without a control group, memory is bounded per process only";
  }
  // Each of three processes takes 700 MB, which one process may; together
  // they may not, so they never all hold it.
  auto three = run(
      "three.py",
      "import os, time\nkids = []\nfor _ in range(2):\n    pid = os.fork()\n    if pid == 0:\n"
      "        kids = None\n        break\n    kids.append(pid)\nheld = b'x' * (700 << 20)\n"
      "time.sleep(3)\nprint('HELD', flush=True)\nfor pid in kids or []:\n    os.waitpid(pid, 0)\n");
  ASSERT_TRUE(three) << three.error();
  const std::string said = (*three)["stdout"];
  int held = 0;
  for (std::size_t at = said.find("HELD"); at != std::string::npos; at = said.find("HELD", at + 1))
    ++held;
  EXPECT_LT(held, 3) << three->dump();
  // What stays within the bounds still runs.
  auto small = run("small.py",
                   "import os\nkids = [os.fork() for _ in range(2)]\nheld = b'x' * (150 << 20)\n"
                   "print('ok', flush=True)\nwhile True:\n    try:\n        os.wait()\n"
                   "    except ChildProcessError:\n        break\n");
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ((*small)["stdout"], "ok\nok\nok\nok\n") << small->dump();
  EXPECT_TRUE(within(5s, [] { return groups_left_behind().empty(); }));
}

TEST_F(SandboxRun, RefusalsComeBeforeAnythingRuns) {
  struct Case {
    std::string file;
    std::string content;  // empty: no file is written
    std::string message;
  };
  const std::vector<Case> cases = {
      {"x.exe", "", "Unknown file."},
      {"data.json", "{}", "This kind of file can't be run. Open it instead."},
      {"gone.py", "", "The file isn't in the sandbox any more."},
      {"bad.py", "import subprocess\n",
       "I won't run this: it contains \"subprocess\", which can harm your computer."},
      {"latin1.py", "print('\xe9')\n", "The file isn't in the sandbox any more."},
  };
  for (const auto& c : cases) {
    if (!c.content.empty()) std::ofstream(place.folder / c.file) << c.content;
    auto r = run_sandbox_file(place, c.file);
    ASSERT_FALSE(r) << c.file;
    EXPECT_EQ(r.error(), c.message) << c.file;
  }
}

TEST_F(SandboxRun, AnHtmlFileIsOpenedNotRun) {
  auto r = run("page.html", "<p>hi</p>");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (json{{"opened", true}}));
  EXPECT_EQ(opener.opened(), std::vector<std::string>{(place.folder / "page.html").string()});
}

TEST_F(SandboxRun, WithoutIsolationNothingRuns) {
  place.isolation = nullptr;
  auto r = run("hello.py", "print('hi')\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Running code needs Mentovo's sandbox, which isn't available on this computer.");
}

// bubblewrap that cannot make its namespaces here (a container that forbids
// them) refuses plainly; nothing runs without the isolation.
TEST_F(SandboxRun, ASandboxThatCannotStartRunsNothing) {
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "bwrap")
      << "#!/bin/sh\necho 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n";
  fs::permissions(bin / "bwrap", fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  auto r = run("hello.py", "open('ran.txt', 'w').write('x')\n");
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "Mentovo's sandbox could not start here, so the code was not run "
            "(bwrap: setting up uid map: Permission denied).");
  EXPECT_FALSE(fs::exists(place.folder / "ran.txt"));
}

TEST_F(SandboxRun, AMissingInterpreterIsNamed) {
  if (std::system("command -v pwsh >/dev/null 2>&1") == 0)
    GTEST_SKIP() << "PowerShell is installed";
  auto r = run("hello.ps1", "Write-Output 'hi'\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "PowerShell could not start.");
}

}  // namespace
}  // namespace mentovo
