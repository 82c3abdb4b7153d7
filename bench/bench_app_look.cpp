// look_at_window on Debian's own applications (gtk3-widget-factory, the GTK 4
// gnome-calculator, Chromium on a local page) and on probe windows of 1,000
// and 10,000 controls (bench/probe_controls.py) beside the Python AT-SPI walk
// (pyatspi) of the same window, in one run; and the tree read alone, over the
// accessibility bus, over the application's own connection, and given again
// from the last read while the application reports no change. "first_read_ms"
// is the very first read of the application, before it had built its
// accessible objects for anyone. Needs an X session; without
// DISPLAY it starts its own through tests/x11/with_display.sh.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "child_process.hpp"
#include "core/core.hpp"
#include "display_session.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/linux/x11/atspi_accessibility.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "screen/look/look_at_window.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/uia_worker.hpp"

namespace {

using namespace std::chrono_literals;
using namespace mentovo;

constexpr int kIterations = 10;
constexpr int kRepetitions = 3;

struct Application {
  const char* key;
  std::vector<std::string> argv;
  const char* title;  // the start of the window's title
};

struct Shared {
  std::shared_ptr<x11::X11DesktopWindows> windows;
  std::shared_ptr<x11::X11ScreenCapture> capture;
  std::shared_ptr<UiaWorker> uia;
  std::unique_ptr<fake::FakeDesktop> desk;
  std::shared_ptr<Core> core;
  std::filesystem::path folder;
};

Shared& shared() {
  static Shared s = [] {
    Shared s;
    s.windows = std::shared_ptr<x11::X11DesktopWindows>(x11::X11DesktopWindows::open().release());
    s.capture = std::shared_ptr<x11::X11ScreenCapture>(x11::X11ScreenCapture::open().release());
    s.uia = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>());
    s.desk = std::make_unique<fake::FakeDesktop>();
    App app = s.desk->app();
    app.clock = make_system_clock();
    s.core = Core::create(app);
    s.folder = std::filesystem::temp_directory_path() /
               ("mentovo-bench-apps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.folder);
    std::FILE* page = std::fopen((s.folder / "three.html").c_str(), "w");
    if (page != nullptr) {
      std::fputs(
          "<!doctype html><title>Three Buttons</title>"
          "<button>Alpha</button> <button>Bravo</button> <button>Charlie</button>\n",
          page);
      std::fclose(page);
    }
    return s;
  }();
  return s;
}

// One application at a time: started on first use, in front, read once
// until its tree is there; ended when the next one starts.
struct Running {
  std::string key;
  std::unique_ptr<testing::ChildProcess> process;
  std::optional<WindowInfo> window;
  double first_read_ms = 0;
  std::string error;
};

Running& running(const Application& a) {
  static Running r;
  if (r.key == a.key) return r;
  r = Running{};
  r.key = a.key;
  Shared& s = shared();
  if (!s.windows || !s.capture || !s.uia) {
    r.error = "no display";
    return r;
  }
  r.process = std::make_unique<testing::ChildProcess>(a.argv);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!r.window && std::chrono::steady_clock::now() < deadline) {
    auto w = foreground_window(*s.windows);
    if (w && w->title.rfind(a.title, 0) == 0 && w->rect.w > 50)
      r.window = w;
    else
      std::this_thread::sleep_for(100ms);
  }
  if (!r.window) {
    r.error = std::string(a.key) + " never came to the front";
    return r;
  }
  // Settled: the window keeps its size and the list has stopped growing.
  std::size_t last = 0;
  for (int i = 0; i < 40 && std::chrono::steady_clock::now() < deadline + 20s; ++i) {
    std::this_thread::sleep_for(250ms);
    r.window = foreground_window(*s.windows).value_or(*r.window);
    const auto started = std::chrono::steady_clock::now();
    const std::size_t n = s.uia->list_elements(*r.window, 700).size();
    if (i == 0) {
      r.first_read_ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
              .count();
    }
    if (n > 0 && n == last) break;
    last = n;
  }
  return r;
}

const std::map<std::string, Application>& applications() {
  static const std::map<std::string, Application> apps = [] {
    const std::string page = "file://" + (shared().folder / "three.html").string();
    const std::string probe =
        (std::filesystem::path(MENTOVO_ATSPI_WALK).parent_path() / "probe_controls.py").string();
    return std::map<std::string, Application>{
        {"controls-1000", {"controls-1000", {"/usr/bin/python3", probe, "1000"}, "Probe Controls"}},
        {"controls-10000",
         {"controls-10000", {"/usr/bin/python3", probe, "10000"}, "Probe Controls"}},
        {"widget-factory",
         {"widget-factory", {"/usr/bin/gtk3-widget-factory"}, "gtk3-widget-factory"}},
        {"calculator", {"calculator", {"/usr/bin/gnome-calculator"}, "Calculator"}},
        {"chromium",
         {"chromium",
          {"/usr/bin/chromium", "--force-renderer-accessibility", "--no-first-run",
           "--no-default-browser-check", "--no-sandbox",
           "--user-data-dir=" + (shared().folder / "chromium").string(), page},
          "Three Buttons"}},
    };
  }();
  return apps;
}

void BM_LookAtWindow(benchmark::State& state, const std::string& key) {
  Running& r = running(applications().at(key));
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  Shared& s = shared();
  ScreenServices services{Desktop{s.windows, s.capture, nullptr}, s.uia};
  std::size_t elements = 0;
  for (auto _ : state) {
    auto look = look_at_window(*s.core, services, *r.window, 1280);
    if (!look) return state.SkipWithError(look.error().c_str());
    elements = look->elements.size();
  }
  state.counters["controls"] = static_cast<double>(elements);
  state.counters["first_read_ms"] = r.first_read_ms;
}

// The walk's own times, as the Python program measures them (its start-up
// left out).
void BM_PythonWalk(benchmark::State& state, const std::string& key) {
  const Application& a = applications().at(key);
  Running& r = running(a);
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  testing::ChildProcess walk({"/usr/bin/python3", MENTOVO_ATSPI_WALK, std::to_string(r.window->pid),
                              a.title, std::to_string(kIterations)});
  if (!walk.wait_for_line("ready", 30s))
    return state.SkipWithError("the Python walk found no frame");
  double controls = 0;
  for (auto _ : state) {
    auto line = walk.next_line(60s);
    if (!line) return state.SkipWithError("the Python walk stopped");
    double ms = 0;
    std::sscanf(line->c_str(), "%lf %lf", &ms, &controls);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["controls"] = controls;
}

// One reader per way of reading, each on its own worker thread.
struct Reader {
  std::shared_ptr<x11::AtspiAccessibility> service;
  std::shared_ptr<UiaWorker> worker;
};

Reader& reader_for(const std::string& way) {
  static std::map<std::string, Reader> readers;
  Reader& r = readers[way];
  if (!r.worker) {
    x11::AtspiReading reading{.direct = way != "bus", .reuse = way == "kept"};
    r.service = std::make_shared<x11::AtspiAccessibility>(std::chrono::milliseconds(5000), reading);
    r.worker = UiaWorker::start(r.service);
  }
  return r;
}

void BM_TreeRead(benchmark::State& state, const std::string& key, const std::string& way) {
  Running& r = running(applications().at(key));
  if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
  Reader& reader = reader_for(way);
  std::size_t elements = reader.worker->list_elements(*r.window, 700).size();
  const std::size_t reads = reader.service->tree_reads();
  const std::size_t direct = reader.service->direct_reads();
  for (auto _ : state) elements = reader.worker->list_elements(*r.window, 700).size();
  state.counters["controls"] = static_cast<double>(elements);
  // Of the looks timed, how many read the tree, and how many of those directly.
  state.counters["reads"] = static_cast<double>(reader.service->tree_reads() - reads);
  state.counters["direct"] = static_cast<double>(reader.service->direct_reads() - direct);
}

void register_all() {
  for (const char* key :
       {"widget-factory", "calculator", "chromium", "controls-1000", "controls-10000"}) {
    benchmark::RegisterBenchmark((std::string("BM_LookAtWindow/") + key).c_str(), BM_LookAtWindow,
                                 key)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kIterations)
        ->Repetitions(1);
    benchmark::RegisterBenchmark((std::string("BM_PythonWalk/") + key).c_str(), BM_PythonWalk, key)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kIterations)
        ->Repetitions(1);
    for (const char* way : {"bus", "direct", "kept"}) {
      benchmark::RegisterBenchmark((std::string("BM_TreeRead/") + key + "/" + way).c_str(),
                                   BM_TreeRead, key, way)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(kIterations)
          ->Repetitions(kRepetitions);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  enter_display_session(argc, argv);
  benchmark::Initialize(&argc, argv);
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(shared().folder, ec);
  // The applications and the worker end with the process.
  std::_Exit(0);
}
