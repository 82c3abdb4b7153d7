// A look at a window of about 300 controls on a 1920x1080 screen, beside the
// way simple screen agents do it (xdotool getactivewindow + ImageMagick
// import). Needs an X session; without DISPLAY it starts its own through
// tests/x11/with_display.sh.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "child_process.hpp"
#include "core/core.hpp"
#include "display_session.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/linux/x11/atspi_accessibility.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "screen/look/capture.hpp"
#include "screen/look/element_list.hpp"
#include "screen/look/look_at_window.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/uia_worker.hpp"

namespace {

using namespace std::chrono_literals;
using namespace mentovo;

// Opens a probe window holding a grid of controls and times four ways of reading it: the full look
// with its list as text, the picture alone, the element list alone, and two outside programs.
// Whichever benchmark calls session() first starts the window and waits for its tree; the others
// reuse that state. A failed setup leaves its reason in the error text, which each benchmark
// checks first, because the remaining members may then be unset.
struct Session {
  std::shared_ptr<x11::X11DesktopWindows> windows;
  std::shared_ptr<x11::X11ScreenCapture> capture;
  std::unique_ptr<testing::ChildProcess> probe;
  std::shared_ptr<UiaWorker> uia;
  std::unique_ptr<fake::FakeDesktop> desk;
  std::shared_ptr<Core> core;
  std::optional<WindowInfo> window;
  std::string error;
};

Session& session() {
  // The lambda runs once and its result is kept even after a failure, so later benchmarks report
  // the same error without waiting again.
  static Session s = [] {
    Session s;
    s.windows = std::shared_ptr<x11::X11DesktopWindows>(x11::X11DesktopWindows::open().release());
    s.capture = std::shared_ptr<x11::X11ScreenCapture>(x11::X11ScreenCapture::open().release());
    if (!s.windows || !s.capture) {
      s.error = "no display";
      return s;
    }
    s.probe = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{MENTOVO_PROBE_WINDOW, "--grid"});
    if (!s.probe->wait_for_line("ready", 20s)) {
      s.error = "the probe grid did not start";
      return s;
    }
    // Both waits below count from this moment: 10 s for the window to come to the front, 20 s for
    // its tree. A window found after 3 s leaves about 17 s for the tree.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!s.window && std::chrono::steady_clock::now() < deadline) {
      auto w = foreground_window(*s.windows);
      if (w && w->title == "Probe Grid")
        s.window = w;
      else
        std::this_thread::sleep_for(50ms);
    }
    if (!s.window) {
      s.error = "the probe grid never came to the front";
      return s;
    }
    s.uia = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>());
    s.desk = std::make_unique<fake::FakeDesktop>();
    App app = s.desk->app();
    // The core takes its services from the fake desktop, except the clock, which is the system's.
    app.clock = make_system_clock();
    s.core = Core::create(app);
    // Wait until the whole grid is in the accessibility tree, then let the
    // application settle after building its tree for us.
    while (std::chrono::steady_clock::now() < deadline + 10s &&
           s.uia->list_elements(*s.window, 700).size() < 300) {
      std::this_thread::sleep_for(100ms);
    }
    for (int i = 0; i < 10; ++i) s.uia->list_elements(*s.window, 700);
    return s;
  }();
  return s;
}

void BM_LookAtWindow(benchmark::State& state) {
  Session& s = session();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  ScreenServices services{Desktop{s.windows, s.capture, nullptr}, s.uia};
  std::size_t elements = 0;
  for (auto _ : state) {
    auto look = look_at_window(*s.core, services, *s.window, 1280);
    if (!look) return state.SkipWithError(look.error().c_str());
    elements = look->elements.size();
    // Writing the list out as text belongs to the timed look; DoNotOptimize keeps that work
    // although nothing uses the result.
    benchmark::DoNotOptimize(element_list_text(look->shot, look->elements, look->rect));
  }
  state.counters["elements"] = static_cast<double>(elements);
}

void BM_CaptureOnly(benchmark::State& state) {
  Session& s = session();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) {
    // Same rectangle and same 1280 as in the full look, so the two times can be compared.
    auto shot = capture_window(*s.capture, s.window->rect, 1280);
    if (!shot) return state.SkipWithError(shot.error().c_str());
    benchmark::DoNotOptimize(shot->jpeg);
  }
}

void BM_ElementListOnly(benchmark::State& state) {
  Session& s = session();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(s.uia->list_elements(*s.window, 700));
}

// What simple screen agents run: two programs, a file on disk, no tree.
void BM_XdotoolAndImport(benchmark::State& state) {
  Session& s = session();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  // The process id keeps two runs at once from writing over each other's picture; within one run
  // each pass reuses the name.
  const auto shot = std::filesystem::temp_directory_path() /
                    ("mentovo-bench-" + std::to_string(::getpid()) + ".jpg");
  for (auto _ : state) {
    testing::ChildProcess active({"/usr/bin/xdotool", "getactivewindow"});
    // The printed id becomes an argument of import, so the programs run one after the other and
    // both start-ups count in the time.
    auto id = active.next_line(5s);
    active.wait();
    if (!id) return state.SkipWithError("xdotool gave no window");
    testing::ChildProcess import(
        {"/usr/bin/import", "-window", *id, "-resize", "1280x", "-quality", "80", shot.string()});
    import.next_line(10s);
    if (import.wait() != 0) return state.SkipWithError("import failed");
  }
  std::error_code ec;
  std::filesystem::remove(shot, ec);
}

// Real time, because much of the work happens in other processes, which this thread's CPU time
// would miss. 20 iterations repeated 3 times give 60 timed passes for each benchmark.
#define SCREEN_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3)

SCREEN_BENCH(BM_LookAtWindow);
SCREEN_BENCH(BM_CaptureOnly);
SCREEN_BENCH(BM_ElementListOnly);
SCREEN_BENCH(BM_XdotoolAndImport);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before Initialize, which takes its own flags out of argv: a restart under the
  // display script must pass on the whole command line.
  enter_display_session(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The session's threads and the probe end with the process.
  std::_Exit(0);
}
