#pragma once

#include <memory>

#include "platform/main_thread.hpp"

namespace mentovo {

// Posts jobs to the default GLib main context, in order.
std::shared_ptr<MainThread> make_glib_main_thread();

// Runs the default GLib main loop until quit_main_loop is called, or until
// the process is asked to end (SIGTERM, SIGINT, SIGHUP).
void run_main_loop();
void quit_main_loop();

}  // namespace mentovo
