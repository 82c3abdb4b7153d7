#include "platform/linux/glib_main_thread.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <vector>

#include "platform/linux/c_callback.hpp"

namespace mentovo {
namespace {

// The loop of GLib's default context, which is one per process.
GMainLoop* main_loop() {
  static GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  return loop;
}

class GlibMainThread final : public MainThread {
 public:
  void post(std::function<void()> job) override {
    auto* boxed = new std::function<void()>(std::move(job));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          run_from_c([data] { (*static_cast<std::function<void()>*>(data))(); });
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

}  // namespace

std::shared_ptr<MainThread> glib_main_thread() {
  static const std::shared_ptr<MainThread> poster = std::make_shared<GlibMainThread>();
  return poster;
}

void run_main_loop(std::function<void()> on_end_request) {
  // A logout or a kill ends the program as Quit does, so that what it
  // changed on the desktop is put back and open work is saved. Once the loop
  // is over, the signals kill again, in case putting back hangs.
  std::vector<guint> watches;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    watches.push_back(g_unix_signal_add(
        sig,
        [](gpointer data) -> gboolean {
          run_from_c([data] { (*static_cast<std::function<void()>*>(data))(); });
          return G_SOURCE_CONTINUE;
        },
        &on_end_request));
  }
  g_main_loop_run(main_loop());
  for (guint id : watches) g_source_remove(id);
}

void quit_main_loop() { g_main_loop_quit(main_loop()); }

}  // namespace mentovo
