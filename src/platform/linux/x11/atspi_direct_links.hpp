#pragma once
// Peer-to-peer connections to applications. An application bridged by
// at-spi2-atk (GTK 3, Chromium, Firefox) also serves its tree on a socket of
// its own; calls over it skip the accessibility bus daemon, which otherwise
// receives, routes and sends on every call and reply. Used only on the
// reader's thread.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/linux/glib_ptr.hpp"

namespace mentovo::x11 {

// Only a local socket is connected to: the address is the application's
// word, and other D-Bus transports may reach other hosts or start programs.
bool is_local_socket_address(const std::string& address);

class DirectLinks {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // The application's own connection; null when it offers none, gives an
  // address that is not a local socket, or the socket's owner is not the
  // process pid (then the bus carries the calls).
  GDBusConnection* link_for(GDBusConnection* bus, const std::string& app, std::int64_t pid,
                            Deadline deadline);
  // Drops the links of applications no longer on the bus.
  void keep_only(const std::set<std::string>& live);
  void clear() { links_.clear(); }

 private:
  std::map<std::string, glib::Object<GDBusConnection>> links_;  // null: none offered
};

}  // namespace mentovo::x11
