#include "platform/linux/x11/atspi_tree_changes.hpp"

#include <array>
#include <optional>

#include "platform/linux/glib_ptr.hpp"

namespace mentovo::x11 {
namespace {

// Whatever can change a control's presence, name, state, value or place.
// Caret moves and selections leave the element list as it was.
constexpr const char* kEvents[] = {
    "object:children-changed", "object:state-changed", "object:property-change",
    "object:bounds-changed",   "object:text-changed",  "object:visible-data-changed",
    "object:value-changed",    "window:",
};
constexpr const char* kInterfaces[] = {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window"};

// Rectangles remembered at most, over all applications; beyond, they are
// forgotten and their next reports count as changes.
constexpr std::size_t kMaxBounds = 20000;

// The rectangle a BoundsChanged event carries; none when it carries another value.
std::optional<std::array<gint32, 4>> reported_bounds(GVariant* params) {
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(siiva{sv})"))) return std::nullopt;
  glib::Ptr<GVariant> boxed(g_variant_get_child_value(params, 3));
  glib::Ptr<GVariant> value(g_variant_get_variant(boxed.get()));
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE("(iiii)"))) return std::nullopt;
  std::array<gint32, 4> r{};
  g_variant_get(value.get(), "(iiii)", &r[0], &r[1], &r[2], &r[3]);
  return r;
}

}  // namespace

TreeChanges::~TreeChanges() { stop(); }

void TreeChanges::watch(GDBusConnection* bus) {
  stop();
  bus_ = bus;
  for (const char* interface : kInterfaces) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus, nullptr, interface, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_event,
        this, nullptr));
  }
  for (const char* event : kEvents) {
    glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
        bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
        "RegisterEvent", g_variant_new("(s)", event), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000,
        nullptr, nullptr));
  }
}

void TreeChanges::stop() {
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, id);
  subscriptions_.clear();
  counts_.clear();
  bounds_.clear();
  bus_ = nullptr;
}

std::uint64_t TreeChanges::count(const std::string& app) {
  glib::Ptr<GMainContext> context(g_main_context_ref_thread_default());
  while (g_main_context_iteration(context.get(), FALSE)) {
  }
  auto it = counts_.find(app);
  return it == counts_.end() ? 0 : it->second;
}

void TreeChanges::on_event(GDBusConnection*, const char* sender, const char* path,
                           const char*, const char* member, GVariant* params, gpointer self) {
  if (sender == nullptr) return;
  auto* changes = static_cast<TreeChanges*>(self);
  // Animations (spinners, pulsing progress) lay their controls out again
  // at the same place many times a second: that is no change.
  if (g_strcmp0(member, "BoundsChanged") == 0) {
    if (auto bounds = reported_bounds(params)) {
      if (changes->bounds_.size() >= kMaxBounds) changes->bounds_.clear();
      auto [at, added] = changes->bounds_.try_emplace({sender, path}, *bounds);
      if (!added && at->second == *bounds) return;
      at->second = *bounds;
    }
  }
  ++changes->counts_[sender];
}

}  // namespace mentovo::x11
