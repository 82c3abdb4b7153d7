#include "platform/linux/x11/atspi_accessibility.hpp"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/linux/x11/atspi_roles.hpp"
#include "platform/linux/x11/dbus_batch.hpp"

namespace mentovo::x11 {
namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kCollection = "org.a11y.atspi.Collection";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// A live rectangle is awaited for less than its caller's 400 ms.
constexpr int kRectTimeoutMs = 300;

using Ref = AtspiAccessibility::Ref;

std::vector<Ref> refs_of(GVariant* reply) {
  std::vector<Ref> out;
  if (reply == nullptr) return out;
  glib::Ptr<GVariant> list(g_variant_get_child_value(reply, 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, list.get());
  const char* bus = nullptr;
  const char* path = nullptr;
  while (g_variant_iter_next(&iter, "(&s&o)", &bus, &path)) out.push_back({bus, path});
  return out;
}

std::optional<AccessibleRect> rect_of(GVariant* reply) {
  if (reply == nullptr) return std::nullopt;
  gint32 x = 0, y = 0, w = 0, h = 0;
  g_variant_get(reply, "((iiii))", &x, &y, &w, &h);
  if (w < 0 || h < 0) return std::nullopt;
  return AccessibleRect{double(x), double(y), double(x) + w, double(y) + h};
}

std::uint64_t states_of(GVariant* reply) {
  if (reply == nullptr) return 0;
  glib::Ptr<GVariant> list(g_variant_get_child_value(reply, 0));
  std::uint64_t bits = 0;
  gsize n = 0;
  const auto* words =
      static_cast<const guint32*>(g_variant_get_fixed_array(list.get(), &n, sizeof(guint32)));
  if (n >= 1) bits |= words[0];
  if (n >= 2) bits |= static_cast<std::uint64_t>(words[1]) << 32;
  return bits;
}

bool has_state(std::uint64_t bits, AtspiStateType state) { return (bits >> state) & 1; }

std::string string_property(GVariant* all, const char* key) {
  if (all == nullptr) return {};
  glib::Ptr<GVariant> dict(g_variant_get_child_value(all, 0));
  glib::Ptr<GVariant> v(g_variant_lookup_value(dict.get(), key, G_VARIANT_TYPE_STRING));
  return v ? g_variant_get_string(v.get(), nullptr) : std::string();
}

// The string inside a "(v)" reply, or empty when it holds another type.
std::string string_in_variant(GVariant* reply) {
  GVariant* raw = nullptr;
  g_variant_get(reply, "(v)", &raw);
  glib::Ptr<GVariant> v(raw);
  return g_variant_is_of_type(v.get(), G_VARIANT_TYPE_STRING) ? g_variant_get_string(v.get(), nullptr)
                                                              : std::string();
}

DbusCall call(const Ref& ref, const char* interface, const char* method, GVariant* params,
              const char* reply) {
  return DbusCall{ref.bus, ref.path, interface, method, params, reply};
}

GVariant* state_rule(const std::vector<unsigned>& states) {
  guint32 words[2] = {0, 0};
  for (unsigned s : states) words[s / 32] |= 1u << (s % 32);
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("(aiia{ss}iaiiasib)"));
  GVariantBuilder ints;
  g_variant_builder_init(&ints, G_VARIANT_TYPE("ai"));
  g_variant_builder_add(&ints, "i", static_cast<gint32>(words[0]));
  g_variant_builder_add(&ints, "i", static_cast<gint32>(words[1]));
  g_variant_builder_add_value(&b, g_variant_builder_end(&ints));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add_value(&b, g_variant_new("a{ss}", nullptr));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add_value(&b, g_variant_new("ai", nullptr));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add_value(&b, g_variant_new("as", nullptr));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add(&b, "b", FALSE);
  return g_variant_new("(@(aiia{ss}iaiiasib)uib)", g_variant_builder_end(&b),
                       static_cast<guint32>(ATSPI_Collection_SORT_ORDER_CANONICAL), 0, TRUE);
}

bool blank(const std::string& text) {
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    if (!g_unichar_isspace(g_utf8_get_char(p))) return false;
  }
  return true;
}

// The element lists keep unnamed controls only of these types, or with an
// automation id.
bool kept_when_unnamed(const std::string& type) {
  return type == "ComboBox" || type == "Document" || type == "Button" || type == "Edit";
}

class AtspiElement final : public AccessibleElement {
 public:
  AtspiElement(GDBusConnection* bus, Ref ref)
      : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), ref_(std::move(ref)) {}

  std::optional<AccessibleRect> current_rect() override {
    glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
        bus_.get(), ref_.bus.c_str(), ref_.path.c_str(), kComponent, "GetExtents",
        g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)),
        G_VARIANT_TYPE("((iiii))"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kRectTimeoutMs, nullptr,
        nullptr));
    return rect_of(reply.get());
  }

 private:
  glib::Object<GDBusConnection> bus_;
  Ref ref_;
};

std::string a11y_bus_address(GDBusConnection* session) {
  glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr));
  if (!reply) return {};
  const char* address = nullptr;
  g_variant_get(reply.get(), "(&s)", &address);
  return address != nullptr ? address : "";
}

// Toolkits that build their trees only on demand (browsers, Qt) look here.
void announce_assistive_technology(GDBusConnection* session) {
  glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", kProperties, "Set",
      g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr));
}

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::chrono::milliseconds limit, bool use_cache)
    : limit_(limit), use_cache_(use_cache) {}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::start() {
  context_.reset(g_main_context_new());
  g_main_context_push_thread_default(context_.get());
  return connect();
}

bool AtspiAccessibility::connect() {
  bus_.reset();
  pids_.clear();
  std::string address;
  {
    glib::Object<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!session) return false;
    address = a11y_bus_address(session.get());
    if (!address.empty()) announce_assistive_technology(session.get());
  }
  if (address.empty()) return false;
  bus_.reset(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  if (!bus_) return false;
  // Applications offer their tree cache only while an assistive technology
  // listens for changes; the registration lasts as long as our connection.
  glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
      bus_.get(), kRegistry, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
      "RegisterEvent", g_variant_new("(s)", "object:children-changed"), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr));
  return true;
}

std::vector<Ref> AtspiAccessibility::frames_of(std::int64_t pid, Deadline deadline) {
  auto apps_reply = call_all(bus_.get(), {call({kRegistry, kRootPath}, kAccessible, "GetChildren", nullptr, "(a(so))")}, deadline);
  std::vector<Ref> apps = refs_of(apps_reply[0].get());
  std::set<std::string> live;
  for (const Ref& app : apps) live.insert(app.bus);
  std::erase_if(pids_, [&](const auto& entry) { return !live.contains(entry.first); });

  std::vector<DbusCall> ask;
  std::vector<std::string> asked;
  for (const Ref& app : apps) {
    if (pids_.contains(app.bus)) continue;
    ask.push_back({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "GetConnectionUnixProcessID", g_variant_new("(s)", app.bus.c_str()), "(u)"});
    asked.push_back(app.bus);
  }
  auto pid_replies = call_all(bus_.get(), std::move(ask), deadline);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (!pid_replies[i]) continue;
    guint32 p = 0;
    g_variant_get(pid_replies[i].get(), "(u)", &p);
    pids_[asked[i]] = p;
  }

  std::vector<DbusCall> roots;
  for (const Ref& app : apps) {
    auto it = pids_.find(app.bus);
    if (it != pids_.end() && it->second == pid) {
      roots.push_back(call(app, kAccessible, "GetChildren", nullptr, "(a(so))"));
    }
  }
  auto frame_replies = call_all(bus_.get(), std::move(roots), deadline);
  std::vector<Ref> frames;
  for (const auto& r : frame_replies) {
    for (Ref& f : refs_of(r.get())) frames.push_back(std::move(f));
  }
  return frames;
}

// The application's top-level object for the X window: the same title,
// else the active one, else the one whose extents lie closest.
std::optional<Ref> AtspiAccessibility::frame_for(const WindowInfo& window, Deadline deadline) {
  std::vector<Ref> frames = frames_of(window.pid, deadline);
  if (frames.empty()) return std::nullopt;
  if (frames.size() == 1) return frames[0];
  std::vector<DbusCall> ask;
  for (const Ref& f : frames) {
    ask.push_back(call(f, kProperties, "Get", g_variant_new("(ss)", kAccessible, "Name"), "(v)"));
    ask.push_back(call(f, kAccessible, "GetState", nullptr, "(au)"));
    ask.push_back(call(f, kComponent, "GetExtents",
                       g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)),
                       "((iiii))"));
  }
  auto replies = call_all(bus_.get(), std::move(ask), deadline);
  std::optional<std::size_t> by_title, active, nearest;
  double best = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string name;
    if (GVariant* r = replies[i * 3].get()) name = string_in_variant(r);
    const std::uint64_t states = states_of(replies[i * 3 + 1].get());
    if (!has_state(states, ATSPI_STATE_SHOWING)) continue;
    if (!by_title && name == window.title) by_title = i;
    if (!active && has_state(states, ATSPI_STATE_ACTIVE)) active = i;
    if (auto r = rect_of(replies[i * 3 + 2].get())) {
      const double d = std::abs(r->left - window.rect.x) + std::abs(r->top - window.rect.y) +
                       std::abs(r->right - window.rect.x - window.rect.w) +
                       std::abs(r->bottom - window.rect.y - window.rect.h);
      if (!nearest || d < best) {
        nearest = i;
        best = d;
      }
    }
  }
  if (by_title) return frames[*by_title];
  if (active) return frames[*active];
  if (nearest) return frames[*nearest];
  return std::nullopt;
}

std::vector<Ref> AtspiAccessibility::matches(const Ref& frame, std::vector<unsigned> states,
                                             Deadline deadline) {
  auto reply = call_all(bus_.get(), {call(frame, kCollection, "GetMatches", state_rule(states), "(a(so))")},
                        deadline);
  std::vector<Ref> out = refs_of(reply[0].get());
  return out;
}

// The application's cache (offered once an event listener is registered)
// gives names, roles and states of the whole tree in one call. Empty when
// the application has no cache.
std::optional<std::vector<AtspiAccessibility::NodeInfo>> AtspiAccessibility::shown_from_cache(
    const Ref& frame, Deadline deadline) {
  auto reply = call_all(bus_.get(), {call({frame.bus, "/org/a11y/atspi/cache"}, "org.a11y.atspi.Cache",
                                    "GetItems", nullptr, nullptr)},
                        deadline);
  if (!reply[0] ||
      !g_variant_is_of_type(reply[0].get(), G_VARIANT_TYPE("(a((so)(so)(so)iiassusau))"))) {
    return std::nullopt;
  }
  struct Item {
    std::string path;
    gint32 index = 0;
    gint32 child_count = 0;
    std::string name;
    guint32 role = 0;
    std::uint64_t states = 0;
  };
  std::map<std::string, std::vector<Item>> children;  // by parent path
  glib::Ptr<GVariant> list(g_variant_get_child_value(reply[0].get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, list.get());
  while (glib::Ptr<GVariant> entry{g_variant_iter_next_value(&iter)}) {
    const char *obj_bus, *obj_path, *app_bus, *app_path, *parent_bus, *parent_path, *name, *desc;
    gint32 index = 0, count = 0;
    guint32 role = 0;
    GVariant* interfaces = nullptr;
    GVariant* states = nullptr;
    g_variant_get(entry.get(), "((&s&o)(&s&o)(&s&o)ii@as&su&s@au)", &obj_bus, &obj_path,
                  &app_bus, &app_path, &parent_bus, &parent_path, &index, &count, &interfaces,
                  &name, &role, &desc, &states);
    glib::Ptr<GVariant> owned_interfaces(interfaces);
    glib::Ptr<GVariant> owned_states(states);
    glib::Ptr<GVariant> wrapped(g_variant_ref_sink(g_variant_new_tuple(&states, 1)));
    children[parent_path].push_back({obj_path, index, count, name, role, states_of(wrapped.get())});
  }
  if (!children.contains(frame.path)) return std::nullopt;

  // Tree order: each node before its children, children by their index.
  std::vector<NodeInfo> out;
  std::vector<const Item*> stack;
  auto push_children = [&](const std::string& parent) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    std::sort(it->second.begin(), it->second.end(),
              [](const Item& a, const Item& b) { return a.index < b.index; });
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.push_back(&*c);
  };
  push_children(frame.path);
  std::set<std::string> seen;
  while (!stack.empty()) {
    const Item* item = stack.back();
    stack.pop_back();
    if (!seen.insert(item->path).second) continue;
    const bool showing = has_state(item->states, ATSPI_STATE_SHOWING);
    if (showing) {
      out.push_back({{frame.bus, item->path},
                     item->name,
                     control_type_for_role(item->role, has_state(item->states, ATSPI_STATE_EDITABLE)),
                     "",
                     has_state(item->states, ATSPI_STATE_ENABLED)});
    }
    // Some containers (lists, tables) keep their children out of the cache
    // (a count of -1): their part of the tree is read through queries.
    auto cached_children = children.find(item->path);
    const std::size_t known = cached_children == children.end() ? 0 : cached_children->second.size();
    if (item->child_count < 0 || static_cast<std::size_t>(item->child_count) > known) {
      if (showing) {
        for (NodeInfo& n : shown_from_queries({frame.bus, item->path}, deadline)) {
          if (seen.insert(n.ref.path).second) out.push_back(std::move(n));
        }
      }
      continue;
    }
    push_children(item->path);
  }
  return out;
}

// One collection query per state and a few calls per node: for
// applications without a cache.
std::vector<AtspiAccessibility::NodeInfo> AtspiAccessibility::shown_from_queries(
    const Ref& frame, Deadline deadline) {
  std::vector<Ref> shown = matches(frame, {ATSPI_STATE_SHOWING}, deadline);
  std::set<std::string> enabled, editable;
  for (Ref& r : matches(frame, {ATSPI_STATE_SHOWING, ATSPI_STATE_ENABLED}, deadline)) enabled.insert(r.path);
  for (Ref& r : matches(frame, {ATSPI_STATE_SHOWING, ATSPI_STATE_EDITABLE}, deadline)) editable.insert(r.path);
  std::vector<DbusCall> ask;
  ask.reserve(shown.size() * 2);
  for (const Ref& r : shown) {
    ask.push_back(call(r, kProperties, "GetAll", g_variant_new("(s)", kAccessible), "(a{sv})"));
    ask.push_back(call(r, kAccessible, "GetRole", nullptr, "(u)"));
  }
  auto replies = call_all(bus_.get(), std::move(ask), deadline);
  std::vector<NodeInfo> out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    NodeInfo node;
    node.ref = shown[i];
    node.name = string_property(replies[i * 2].get(), "Name");
    node.automation_id = string_property(replies[i * 2].get(), "AccessibleId");
    if (GVariant* r = replies[i * 2 + 1].get()) {
      guint32 role = 0;
      g_variant_get(r, "(u)", &role);
      node.control_type = control_type_for_role(role, editable.contains(shown[i].path));
    }
    // An unreadable state counts as enabled.
    node.enabled = enabled.empty() || enabled.contains(shown[i].path);
    out.push_back(std::move(node));
  }
  return out;
}

std::vector<AccessibleNode> AtspiAccessibility::on_screen_descendants(const WindowInfo& window) {
  std::vector<AccessibleNode> out;
  if (window.pid <= 0) return out;
  // The accessibility bus can be restarted under us.
  if ((!bus_ || g_dbus_connection_is_closed(bus_.get())) && !connect()) return out;
  const Deadline deadline = std::chrono::steady_clock::now() + limit_;
  std::optional<Ref> frame = frame_for(window, deadline);
  if (!frame) return out;

  std::vector<NodeInfo> nodes;
  bool from_cache = false;
  if (auto cached = use_cache_ ? shown_from_cache(*frame, deadline) : std::nullopt) {
    nodes = std::move(*cached);
    from_cache = true;
  } else {
    nodes = shown_from_queries(*frame, deadline);
  }

  // The cache carries no automation id: ask it where it decides whether an
  // unnamed node is kept.
  if (from_cache) {
    std::vector<DbusCall> ask;
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!blank(nodes[i].name) || kept_when_unnamed(nodes[i].control_type)) continue;
      ask.push_back(call(nodes[i].ref, kProperties, "Get",
                         g_variant_new("(ss)", kAccessible, "AccessibleId"), "(v)"));
      asked.push_back(i);
    }
    auto replies = call_all(bus_.get(), std::move(ask), deadline);
    for (std::size_t k = 0; k < asked.size(); ++k) {
      if (GVariant* r = replies[k].get()) nodes[asked[k]].automation_id = string_in_variant(r);
    }
  }

  // Rectangles only for nodes that can be kept at all.
  std::vector<DbusCall> ask;
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const NodeInfo& n = nodes[i];
    if (blank(n.name) && n.automation_id.empty() && !kept_when_unnamed(n.control_type)) continue;
    ask.push_back(call(n.ref, kComponent, "GetExtents",
                       g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)),
                       "((iiii))"));
    asked.push_back(i);
  }
  auto replies = call_all(bus_.get(), std::move(ask), deadline);
  if (std::chrono::steady_clock::now() >= deadline) return out;
  std::vector<std::optional<AccessibleRect>> rects(nodes.size());
  for (std::size_t k = 0; k < asked.size(); ++k) rects[asked[k]] = rect_of(replies[k].get());

  out.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    AccessibleNode node;
    node.element = std::make_shared<AtspiElement>(bus_.get(), nodes[i].ref);
    node.name = std::move(nodes[i].name);
    node.control_type = std::move(nodes[i].control_type);
    node.automation_id = std::move(nodes[i].automation_id);
    node.rect = rects[i];
    node.enabled = nodes[i].enabled;
    out.push_back(std::move(node));
  }
  return out;
}

}  // namespace mentovo::x11
