#pragma once
// Many D-Bus method calls sent at once and collected together: the
// accessibility tree is read in a few round trips instead of one per call.

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/linux/glib_ptr.hpp"

namespace mentovo::x11 {

struct DbusCall {
  std::string destination;  // empty on a peer-to-peer connection
  std::string path;
  std::string interface;
  std::string method;
  GVariant* parameters = nullptr;  // floating; consumed by the call
  const char* reply_type = nullptr;
};

// Sends every call, then runs the thread's default main context until all
// replies came or the deadline passed (the rest are cancelled). Each result
// is the reply tuple or null.
std::vector<glib::Ptr<GVariant>> call_all(GDBusConnection* bus, std::vector<DbusCall> calls,
                                          std::chrono::steady_clock::time_point deadline);

}  // namespace mentovo::x11
