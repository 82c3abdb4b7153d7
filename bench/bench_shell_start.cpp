// The shell's speed on a real display (run under Xvfb with a window manager;
// skipped without DISPLAY):
//   StartToPanelShown  web context + panel window until its page runs its
//                      script and calls the program (target < 700 ms)
//   HotkeyToPanelShown the panel's show path from minimised until its page
//                      is visible again (target < 50 ms)
//   IdleCpu            the program's own CPU while the panel sits idle, in
//                      percent of one core (target < 1%)

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "lib/window_layout.hpp"
#include "platform/linux/gtk/gtk_shell.hpp"

namespace mentovo {
namespace {

using Clock = std::chrono::steady_clock;

// A tiny page, brotli-compressed: it calls the command "ready" once loaded.
const unsigned char kPage[] = {
    0xa1, 0x28, 0x03, 0x00, 0xe0, 0x3c, 0xb0, 0x63, 0x69, 0xd6, 0x1f, 0x1f, 0xd2, 0xf0, 0x35, 0x8c,
    0x4f, 0x58, 0x99, 0x1e, 0x69, 0x12, 0xb3, 0x93, 0x22, 0x31, 0x6e, 0xf5, 0x46, 0x07, 0x0e, 0x39,
    0x60, 0xaf, 0xc5, 0xf2, 0x50, 0xf2, 0x3c, 0xc6, 0xce, 0x90, 0x48, 0xae, 0x10, 0x08, 0xbd, 0xfc,
    0x76, 0x1e, 0x90, 0xba, 0x39, 0xbe, 0x10, 0x17, 0xb7, 0x05, 0x77, 0x01, 0xd1, 0x01};
// ready.js: calls "ready" at once and "shown" whenever the page becomes
// visible on screen.
const unsigned char kScript[] = {
    0xa1, 0x18, 0x05, 0x00, 0xe6, 0x2c, 0xb0, 0x5b, 0xd3, 0x3a, 0x93, 0xf9, 0x19, 0xa6, 0x25,
    0x59, 0xeb, 0x1d, 0x06, 0x13, 0x39, 0xe3, 0xb6, 0x40, 0x33, 0xba, 0xe0, 0xb3, 0x2d, 0xed,
    0x4b, 0xdd, 0x96, 0xaa, 0x2c, 0xcd, 0x90, 0xcf, 0x6d, 0xed, 0x82, 0x28, 0x7f, 0xf0, 0xbc,
    0x88, 0x29, 0xe2, 0x52, 0xa6, 0x93, 0x93, 0x03, 0xdb, 0x4b, 0x02, 0x8e, 0xb4, 0xd6, 0x02,
    0x0a, 0x30, 0xb3, 0xe6, 0x81, 0x6e, 0x8c, 0xfe, 0x50, 0x3d, 0x63, 0x66, 0x83, 0x61, 0xe1,
    0x37, 0x1b, 0xad, 0xbc, 0xca, 0x9e, 0x51, 0x21, 0xda, 0x2b, 0xb6, 0x91, 0x55, 0x82, 0xf8,
    0x07, 0xa2, 0xd1, 0x03, 0x07, 0xed, 0x54, 0x18, 0x07, 0x64, 0xd7, 0xf1, 0xd6, 0x64, 0xa5,
    0x0c, 0xf0, 0x1c, 0xc9, 0x35, 0xcd, 0x3a, 0x06, 0x70, 0x94, 0x85, 0xfe, 0xf5, 0x6e, 0x02};
const EmbeddedAsset kAssets[] = {
    {"panel.html", "text/html", kPage, sizeof(kPage)},
    {"ready.js", "text/javascript", kScript, sizeof(kScript)},
};

bool display_ready() {
  static const bool ready = std::getenv("DISPLAY") != nullptr && init_gtk_main_thread();
  return ready;
}

// Runs the main loop until `done` or the deadline; sleeps between events.
template <typename F>
bool spin_until(F done, std::chrono::milliseconds limit) {
  auto end = Clock::now() + limit;
  guint tick = g_timeout_add(
      2, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool met = true;
  while (!done()) {
    if (Clock::now() > end) {
      met = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return met;
}

// The main loop left alone for a while, as when nobody uses the program.
void idle_for(std::chrono::milliseconds time) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(
      static_cast<guint>(time.count()),
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

struct ReadyPanel {
  bool ready = false;
  int shown = 0;
  std::shared_ptr<GtkShell> shell;

  bool start() {
    ShellOptions options;
    options.assets = AssetTable(kAssets);
    options.on_command = [this](BridgeCall call, BridgeReply reply) {
      if (call.name == "ready") ready = true;
      if (call.name == "shown") ++shown;
      reply(true, nullptr);
    };
    shell = std::make_shared<GtkShell>(std::move(options));
    if (!shell->build(panel_spec(true, shell->primary_monitor()))) return false;
    return spin_until([this] { return ready; }, std::chrono::seconds(30));
  }
};

void StartToPanelShown(benchmark::State& state) {
  if (!display_ready()) {
    state.SkipWithError("needs a display");
    return;
  }
  for (auto _ : state) {
    auto start = Clock::now();
    ReadyPanel panel;
    if (!panel.start()) {
      state.SkipWithError("the panel page did not load");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    panel.shell->destroy("panel");
    spin_until([&] { return !panel.shell->exists("panel"); }, std::chrono::seconds(5));
  }
}
BENCHMARK(StartToPanelShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void HotkeyToPanelShown(benchmark::State& state) {
  ReadyPanel panel;
  if (!display_ready() || !panel.start()) {
    state.SkipWithError("needs a display");
    return;
  }
  GtkShell& shell = *panel.shell;
  for (auto _ : state) {
    shell.minimise("panel");
    idle_for(std::chrono::milliseconds(300));  // the window manager iconifies it
    int before = panel.shown;
    auto start = Clock::now();
    shell.show("panel");
    shell.unminimise("panel");
    shell.focus("panel");
    if (!spin_until([&] { return panel.shown > before; }, std::chrono::seconds(5))) {
      state.SkipWithError("the page never became visible again (is a window manager running?)");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(HotkeyToPanelShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void IdleCpu(benchmark::State& state) {
  ReadyPanel panel;
  if (!display_ready() || !panel.start()) {
    state.SkipWithError("needs a display");
    return;
  }
  double percent = 0;
  for (auto _ : state) {
    std::clock_t cpu = std::clock();
    auto start = Clock::now();
    idle_for(std::chrono::seconds(3));
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    percent = 100.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / wall;
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(IdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mentovo
