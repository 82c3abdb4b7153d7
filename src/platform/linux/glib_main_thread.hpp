#pragma once

#include <functional>
#include <memory>

#include "platform/main_thread.hpp"

namespace mentovo {

// Posts jobs to the default GLib main context, in order: the process's one
// main-thread poster, shared by the program and the shell.
std::shared_ptr<MainThread> glib_main_thread();

// Runs the default GLib main loop until quit_main_loop is called. When the
// process is asked to end (SIGTERM, SIGINT, SIGHUP), `on_end_request` runs
// on the loop; it is expected to quit the loop, now or soon.
void quit_main_loop();
void run_main_loop(std::function<void()> on_end_request = quit_main_loop);

}  // namespace mentovo
