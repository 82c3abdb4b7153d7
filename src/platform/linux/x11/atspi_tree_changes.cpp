#include "platform/linux/x11/atspi_tree_changes.hpp"

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/x11/dbus_batch.hpp"

namespace mentovo::x11 {

struct TreeChanges::Counts {
  std::mutex lock;
  std::map<std::string, std::uint64_t> by_app;
  // The last rectangle each object reported, by application and path.
  std::map<std::pair<std::string, std::string>, std::array<gint32, 4>> bounds;
  std::string followed;      // whose events the match rules let through; empty: none
  bool moves_heard = false;  // the applications are asked for their moves
};

namespace {

// Whatever can change a control's presence, name, state or value. Caret
// moves and selections leave the element list as it was.
constexpr const char* kEvents[] = {
    "object:children-changed",
    "object:state-changed",
    "object:property-change",
    "object:text-changed",
    "object:visible-data-changed",
    "object:value-changed",
    "window:",
};
// A control's place; also the only sign a GTK 3 application gives of a
// child packed into a box.
constexpr const char* kMoves = "object:bounds-changed";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";
constexpr const char* kWindowEvents = "org.a11y.atspi.Event.Window";
constexpr const char* kDaemon = "org.freedesktop.DBus";
constexpr const char* kDaemonPath = "/org/freedesktop/DBus";

constexpr auto kRuleLimit = std::chrono::milliseconds(3000);

// Rectangles remembered at most, over all applications; beyond, they are
// forgotten and their next reports count as changes.
constexpr std::size_t kMaxBounds = 20000;

// The rectangle a BoundsChanged event carries; none when it carries another value.
std::optional<std::array<gint32, 4>> reported_bounds(GVariant* params) {
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(siiva{sv})"))) {
    return std::nullopt;
  }
  glib::Ptr<GVariant> boxed(g_variant_get_child_value(params, 3));
  glib::Ptr<GVariant> value(g_variant_get_variant(boxed.get()));
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE("(iiii)"))) return std::nullopt;
  std::array<gint32, 4> r{};
  g_variant_get(value.get(), "(iiii)", &r[0], &r[1], &r[2], &r[3]);
  return r;
}

std::string rule_for(const char* interface, const std::string& app) {
  return std::string("type='signal',sender='") + app + "',interface='" + interface + "'";
}

// Safe in the connection's own thread: nothing waits for a reply.
void send_without_reply(GDBusConnection* bus, const char* destination, const char* path,
                        const char* interface, const char* method, GVariant* arguments) {
  g_dbus_connection_call(bus, destination, path, interface, method, arguments, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void stop_letting_through(GDBusConnection* bus, const std::string& app) {
  for (const char* interface : {kObjectEvents, kWindowEvents}) {
    send_without_reply(bus, kDaemon, kDaemonPath, kDaemon, "RemoveMatch",
                       g_variant_new("(s)", rule_for(interface, app).c_str()));
  }
}

// Sent with the lock held, so that a read that finds moves unheard asks
// for them again only after this.
void stop_moves(GDBusConnection* bus) {
  send_without_reply(bus, kRegistry, kRegistryPath, kRegistry, "DeregisterEvent",
                     g_variant_new("(s)", kMoves));
}

// Focus, selection and the window's activation come with every question
// typed in our own panel, and leave the element list as it was.
bool leaves_list_as_it_was(GDBusMessage* message) {
  const char* member = g_dbus_message_get_member(message);
  if (g_strcmp0(member, "Activate") == 0 || g_strcmp0(member, "Deactivate") == 0) return true;
  if (g_strcmp0(member, "StateChanged") != 0) return false;
  GVariant* body = g_dbus_message_get_body(message);
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(siiva{sv})"))) return false;
  const char* state = nullptr;
  g_variant_get_child(body, 0, "&s", &state);
  for (const char* passing : {"focused", "active", "selected", "armed", "pressed"}) {
    if (g_strcmp0(state, passing) == 0) return true;
  }
  return false;
}

void count_event(TreeChanges::Counts& counts, GDBusConnection* bus, GDBusMessage* message) {
  const char* sender = g_dbus_message_get_sender(message);
  const char* path = g_dbus_message_get_path(message);
  if (sender == nullptr || path == nullptr || leaves_list_as_it_was(message)) return;
  std::lock_guard<std::mutex> hold(counts.lock);
  // Animations (spinners, pulsing progress) lay their controls out again
  // at the same place many times a second: that is no change.
  if (g_strcmp0(g_dbus_message_get_member(message), "BoundsChanged") == 0) {
    if (auto bounds = reported_bounds(g_dbus_message_get_body(message))) {
      if (counts.bounds.size() >= kMaxBounds) counts.bounds.clear();
      auto [at, added] = counts.bounds.try_emplace({sender, path}, *bounds);
      if (!added && at->second == *bounds) return;
      at->second = *bounds;
    }
  }
  ++counts.by_app[sender];
  // A kept tree of the application is stale from now on: nothing more is
  // to be learnt until the next read follows it again.
  if (counts.followed == sender) {
    stop_letting_through(bus, counts.followed);
    counts.followed.clear();
    if (counts.moves_heard) stop_moves(bus);
    counts.moves_heard = false;
  }
}

// Runs in the connection's own thread for every message it receives.
GDBusMessage* on_message(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                         gpointer data) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL) {
    const char* interface = g_dbus_message_get_interface(message);
    if (g_strcmp0(interface, kObjectEvents) == 0 || g_strcmp0(interface, kWindowEvents) == 0) {
      count_event(**static_cast<std::shared_ptr<TreeChanges::Counts>*>(data), bus, message);
    }
  }
  return message;
}

void free_counts(gpointer data) { delete static_cast<std::shared_ptr<TreeChanges::Counts>*>(data); }

bool call_bus(GDBusConnection* bus, const char* destination, const char* path,
              const char* interface, const char* method, GVariant* arguments,
              int timeout_ms = 3000) {
  glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(bus, destination, path, interface, method,
                                                        arguments, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                        timeout_ms, nullptr, nullptr));
  return reply != nullptr;
}

}  // namespace

TreeChanges::~TreeChanges() { stop(); }

void TreeChanges::watch(GDBusConnection* bus) {
  stop();
  bus_ = bus;
  counts_ = std::make_shared<Counts>();
  filter_ = g_dbus_connection_add_filter(bus, on_message, new std::shared_ptr<Counts>(counts_),
                                         free_counts);
  for (const char* event : kEvents) {
    call_bus(bus, kRegistry, kRegistryPath, kRegistry, "RegisterEvent",
             g_variant_new("(s)", event));
  }
}

void TreeChanges::follow(const std::string& app) {
  if (bus_ == nullptr) return;
  std::string before;
  {
    std::lock_guard<std::mutex> hold(counts_->lock);
    if (counts_->followed == app) return;
    before = std::exchange(counts_->followed, app);
  }
  if (!before.empty()) stop_letting_through(bus_, before);
  // Waited for: the bus daemon lets the events through before the read begins.
  std::vector<DbusCall> rules;
  for (const char* interface : {kObjectEvents, kWindowEvents}) {
    rules.push_back({kDaemon, kDaemonPath, kDaemon, "AddMatch",
                     g_variant_new("(s)", rule_for(interface, app).c_str()), nullptr});
  }
  call_all(bus_, std::move(rules), std::chrono::steady_clock::now() + kRuleLimit);
}

std::uint64_t TreeChanges::moves_span() const {
  if (!counts_) return 0;
  std::lock_guard<std::mutex> hold(counts_->lock);
  return counts_->moves_heard ? span_ : 0;
}

std::uint64_t TreeChanges::hear_moves(const std::string& app, Deadline deadline) {
  if (bus_ == nullptr) return 0;
  {
    std::lock_guard<std::mutex> hold(counts_->lock);
    if (span_ != 0 && counts_->moves_heard) return span_;
    // Rectangles remembered from before may be stale by now.
    counts_->bounds.clear();
  }
  span_ = 0;
  if (!call_bus(bus_, kRegistry, kRegistryPath, kRegistry, "RegisterEvent",
                g_variant_new("(s)", kMoves))) {
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(counts_->lock);
    counts_->moves_heard = true;
  }
  span_ = ++spans_;
  // The registry told the application before it answered us; a round trip
  // to the application over the bus makes sure it has taken that in before
  // the read begins.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0 ||
      !call_bus(bus_, app.c_str(), "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Peer",
                "Ping", nullptr, static_cast<int>(left.count()))) {
    return 0;
  }
  return span_;
}

void TreeChanges::quiet_moves() {
  if (bus_ == nullptr) return;
  span_ = 0;
  std::lock_guard<std::mutex> hold(counts_->lock);
  if (std::exchange(counts_->moves_heard, false)) stop_moves(bus_);
  if (!counts_->followed.empty()) stop_letting_through(bus_, counts_->followed);
  counts_->followed.clear();
}

void TreeChanges::stop() {
  // The match rules and registrations end with the connection.
  if (filter_ != 0) g_dbus_connection_remove_filter(bus_, filter_);
  filter_ = 0;
  counts_.reset();
  bus_ = nullptr;
  span_ = 0;
}

std::uint64_t TreeChanges::count(const std::string& app) const {
  if (!counts_) return 0;
  std::lock_guard<std::mutex> hold(counts_->lock);
  auto it = counts_->by_app.find(app);
  return it == counts_->by_app.end() ? 0 : it->second;
}

}  // namespace mentovo::x11
