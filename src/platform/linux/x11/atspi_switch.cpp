/*
 * Switches desktop accessibility on through blocking D-Bus property calls and puts it back later.
 * turn_on reads the property and writes only when it is off; turned_on_ records a successful
 * write, which is what restore, also run by the destructor, goes by. Both hold the mutex
 * throughout, so a read and its write are not interleaved with a restore.
 */
#include "platform/linux/x11/atspi_switch.hpp"

#include <gio/gio.h>

#include <optional>

#include "platform/linux/glib_ptr.hpp"

namespace mentovo::x11 {
namespace {

// Applies to each call, so the read and write in turn_on can together hold the mutex for about six
// seconds.
constexpr int kTimeoutMs = 3000;

std::optional<bool> read_switch(GDBusConnection* session) {
  glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr));
  if (!reply) return std::nullopt;
  GVariant* raw = nullptr;
  g_variant_get(reply.get(), "(v)", &raw);
  glib::Ptr<GVariant> v(raw);
  if (!g_variant_is_of_type(v.get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
  return g_variant_get_boolean(v.get()) != FALSE;
}

bool write_switch(GDBusConnection* session, bool on) {
  glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr));
  return reply != nullptr;
}

}  // namespace

AccessibilitySwitch::~AccessibilitySwitch() { restore(); }

void AccessibilitySwitch::turn_on() {
  std::lock_guard<std::mutex> g(mutex_);
  if (turned_on_) return;
  glib::Object<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!session) return;
  // Unreadable: left alone, as we could not put it back as it was.
  std::optional<bool> on = read_switch(session.get());
  // If it is already on, turned_on_ stays false and restore leaves the setting alone.
  if (!on || *on) return;
  turned_on_ = write_switch(session.get(), true);
}

void AccessibilitySwitch::restore() {
  std::lock_guard<std::mutex> g(mutex_);
  if (!turned_on_) return;
  // Cleared first, so a later restore, such as the destructor's, sends nothing.
  turned_on_ = false;
  glib::Object<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (session) write_switch(session.get(), false);
}

}  // namespace mentovo::x11
