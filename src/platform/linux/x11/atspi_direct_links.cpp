/*
 * Finds or makes the direct connection to an application. The application is asked over the bus
 * for its address, the address is checked, the socket is connected and its peer compared with the
 * expected process. The outcome is kept by application name, with null standing for a refusal, so
 * later calls return at once. Failures that may pass are not kept and lead to a new try at the
 * next call.
 */
#include "platform/linux/x11/atspi_direct_links.hpp"

#include <algorithm>
#include <optional>

#include "platform/linux/x11/dbus_batch.hpp"

namespace mentovo::x11 {
namespace {

// A hung application must not hold the reader: connecting to it is
// bounded like a rectangle call.
constexpr auto kConnectLimit = std::chrono::milliseconds(500);

// The address the application serves its tree on; none when it gave no
// answer in time, empty when it offers none.
std::optional<std::string> address_of(GDBusConnection* bus, const std::string& app,
                                      DirectLinks::Deadline deadline) {
  auto reply =
      call_all(bus,
               {DbusCall{app, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
                         "GetApplicationBusAddress", nullptr, "(s)"}},
               deadline);
  // No reply and an empty address must stay apart: the first is tried again, the second is
  // remembered as a refusal.
  if (!reply[0]) return std::nullopt;
  const char* address = nullptr;
  g_variant_get(reply[0].get(), "(&s)", &address);
  return std::string(address != nullptr ? address : "");
}

struct Connecting {
  GDBusConnection* connection = nullptr;
  bool done = false;
};

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connecting*>(data);
  c->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
  c->done = true;
}

// Connects on the thread's default context, so that the wait is bounded.
glib::Object<GDBusConnection> connect_to(const std::string& address,
                                         DirectLinks::Deadline deadline) {
  glib::Object<GCancellable> cancel(g_cancellable_new());
  glib::Ptr<GMainContext> context(g_main_context_ref_thread_default());
  Connecting c;
  g_dbus_connection_new_for_address(address.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT,
                                    nullptr, cancel.get(), on_connected, &c);
  while (!c.done && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(context.get(), TRUE);
  }
  if (!c.done) {
    // The callback writes into c on this stack, so the function may not return before it has run.
    // Cancelling brings it on soon; a connection that was made just before is still returned.
    g_cancellable_cancel(cancel.get());
    while (!c.done) g_main_context_iteration(context.get(), TRUE);
  }
  return glib::Object<GDBusConnection>(c.connection);
}

// The process that listens on the socket, as the kernel reports it.
std::int64_t peer_pid(GDBusConnection* connection) {
  GIOStream* stream = g_dbus_connection_get_stream(connection);
  // No process has the id -1, so a link whose peer cannot be told fails the comparison with pid.
  if (!G_IS_SOCKET_CONNECTION(stream)) return -1;
  GSocket* socket = g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream));
  glib::Object<GCredentials> credentials(g_socket_get_credentials(socket, nullptr));
  if (!credentials) return -1;
  return g_credentials_get_unix_pid(credentials.get(), nullptr);
}

}  // namespace

bool is_local_socket_address(const std::string& address) {
  const bool unix_socket =
      address.rfind("unix:path=", 0) == 0 || address.rfind("unix:abstract=", 0) == 0;
  // A semicolon separates alternatives in a D-Bus address, so "unix:path=/a;tcp:host=b" passes the
  // prefix test but could still lead to another transport.
  return unix_socket && address.find(';') == std::string::npos;
}

GDBusConnection* DirectLinks::link_for(GDBusConnection* bus, const std::string& app,
                                       std::int64_t pid, Deadline deadline) {
  auto known = links_.find(app);
  if (known != links_.end()) {
    // A kept null is returned as it is, without asking again; only a closed connection is dropped
    // and made anew.
    if (!known->second || !g_dbus_connection_is_closed(known->second.get())) {
      return known->second.get();
    }
    links_.erase(known);
  }
  // One limit covers both the address question and the connecting: if the first takes 200 ms, 300
  // ms are left for the second.
  const Deadline limit = std::min(deadline, std::chrono::steady_clock::now() + kConnectLimit);
  std::optional<std::string> address = address_of(bus, app, limit);
  if (!address) return nullptr;  // asked again next time
  glib::Object<GDBusConnection> link;
  if (is_local_socket_address(*address)) {
    link = connect_to(*address, limit);
    if (!link) return nullptr;
    if (peer_pid(link.get()) != pid) link.reset();
  }
  // With this set, GDBus would end our own process when the application closes its socket.
  if (link) g_dbus_connection_set_exit_on_close(link.get(), FALSE);
  // Keeps a refusal too, as null. The map owns the connection, and the caller's pointer holds only
  // until the entry is dropped.
  return links_.insert_or_assign(app, std::move(link)).first->second.get();
}

void DirectLinks::keep_only(const std::set<std::string>& live) {
  std::erase_if(links_, [&](const auto& entry) { return !live.contains(entry.first); });
}

}  // namespace mentovo::x11
