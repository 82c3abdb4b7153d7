#include "platform/linux/x11/atspi_accessibility.hpp"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/linux/x11/atspi_naming.hpp"
#include "platform/linux/x11/atspi_roles.hpp"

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
// Rectangles are asked in slices, so that reading stops near the cap.
constexpr std::size_t kRectSlice = 250;
// A walked tree beyond this is not read further.
constexpr std::size_t kMaxWalked = 6000;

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

// The path of the "Parent" entry of an Accessible GetAll reply.
std::string parent_path_property(GVariant* all) {
  if (all == nullptr) return {};
  glib::Ptr<GVariant> dict(g_variant_get_child_value(all, 0));
  glib::Ptr<GVariant> v(g_variant_lookup_value(dict.get(), "Parent", G_VARIANT_TYPE("(so)")));
  if (!v) return {};
  const char* bus = nullptr;
  const char* path = nullptr;
  g_variant_get(v.get(), "(&s&o)", &bus, &path);
  return path;
}

// The whole number inside a "(v)" reply; 0 when it holds none.
gint32 int_in_variant(GVariant* reply) {
  GVariant* raw = nullptr;
  g_variant_get(reply, "(v)", &raw);
  glib::Ptr<GVariant> v(raw);
  return g_variant_is_of_type(v.get(), G_VARIANT_TYPE_INT32) ? g_variant_get_int32(v.get()) : 0;
}

// The number inside a "(v)" reply; none when it holds no double.
std::optional<double> double_in_variant(GVariant* reply) {
  GVariant* raw = nullptr;
  g_variant_get(reply, "(v)", &raw);
  glib::Ptr<GVariant> v(raw);
  if (!g_variant_is_of_type(v.get(), G_VARIANT_TYPE_DOUBLE)) return std::nullopt;
  return g_variant_get_double(v.get());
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

// destination: empty over the application's own connection.
class AtspiElement final : public AccessibleElement {
 public:
  AtspiElement(GDBusConnection* connection, std::string destination, std::string path,
               ExtentsMapping mapping)
      : bus_(G_DBUS_CONNECTION(g_object_ref(connection))),
        destination_(std::move(destination)),
        path_(std::move(path)),
        mapping_(mapping) {}

  std::optional<AccessibleRect> current_rect() override {
    glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
        bus_.get(), destination_.empty() ? nullptr : destination_.c_str(), path_.c_str(),
        kComponent, "GetExtents",
        g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)),
        G_VARIANT_TYPE("((iiii))"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kRectTimeoutMs, nullptr,
        nullptr));
    std::optional<AccessibleRect> r = rect_of(reply.get());
    if (r) r = mapping_.apply(*r);
    return r;
  }

 private:
  glib::Object<GDBusConnection> bus_;
  std::string destination_;
  std::string path_;
  ExtentsMapping mapping_;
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

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::chrono::milliseconds limit, AtspiReading reading,
                                       std::shared_ptr<AccessibilitySwitch> desktop_switch)
    : limit_(limit),
      reading_(reading),
      switch_(desktop_switch ? std::move(desktop_switch) : std::make_shared<AccessibilitySwitch>()) {}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::start() {
  context_.reset(g_main_context_new());
  g_main_context_push_thread_default(context_.get());
  return connect();
}

bool AtspiAccessibility::connect() {
  kept_.forget();
  changes_.stop();
  links_.clear();
  bus_.reset();
  pids_.clear();
  std::string address;
  {
    glib::Object<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!session) return false;
    address = a11y_bus_address(session.get());
    if (!address.empty()) switch_->turn_on();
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
  changes_.watch(bus_.get());
  return true;
}

std::vector<Ref> AtspiAccessibility::frames_of(std::int64_t pid, Deadline deadline) {
  auto apps_reply = call_all(bus_.get(), {call({kRegistry, kRootPath}, kAccessible, "GetChildren", nullptr, "(a(so))")}, deadline);
  std::vector<Ref> apps = refs_of(apps_reply[0].get());
  std::set<std::string> live;
  for (const Ref& app : apps) live.insert(app.bus);
  std::erase_if(pids_, [&](const auto& entry) { return !live.contains(entry.first); });
  links_.keep_only(live);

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

// The application's top-level object for the X window. Two windows of one
// process may share a title (terminals, file managers, "New Tab"): among
// the frames of that title (or all, when none has it) the one whose
// extents lie on the window wins; window-relative extents cannot tell, so
// then the active frame does.
std::optional<AtspiAccessibility::Frame> AtspiAccessibility::frame_for(const WindowInfo& window,
                                                                       Deadline deadline) {
  std::vector<Ref> frames = frames_of(window.pid, deadline);
  if (frames.empty()) return std::nullopt;
  std::vector<DbusCall> ask;
  for (const Ref& f : frames) {
    ask.push_back(call(f, kProperties, "Get", g_variant_new("(ss)", kAccessible, "Name"), "(v)"));
    ask.push_back(call(f, kAccessible, "GetState", nullptr, "(au)"));
    ask.push_back(call(f, kComponent, "GetExtents",
                       g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)),
                       "((iiii))"));
  }
  auto replies = call_all(bus_.get(), std::move(ask), deadline);
  struct Candidate {
    std::size_t index;
    bool titled;
    bool active;
    std::optional<AccessibleRect> extents;
  };
  std::vector<Candidate> shown;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string name;
    if (GVariant* r = replies[i * 3].get()) name = string_in_variant(r);
    const std::uint64_t states = states_of(replies[i * 3 + 1].get());
    if (!has_state(states, ATSPI_STATE_SHOWING)) continue;
    shown.push_back({i, name == window.title, has_state(states, ATSPI_STATE_ACTIVE),
                     rect_of(replies[i * 3 + 2].get())});
  }
  if (std::any_of(shown.begin(), shown.end(), [](const Candidate& c) { return c.titled; })) {
    std::erase_if(shown, [](const Candidate& c) { return !c.titled; });
  }
  if (shown.empty()) return std::nullopt;
  const Candidate* best = nullptr;
  double best_distance = 0;
  for (const Candidate& c : shown) {
    if (!c.extents) continue;
    std::optional<double> d = frame_distance(*c.extents, window.rect);
    if (d && (!best || *d < best_distance)) {
      best = &c;
      best_distance = *d;
    }
  }
  if (best == nullptr) {
    auto active = std::find_if(shown.begin(), shown.end(), [](const Candidate& c) { return c.active; });
    best = active != shown.end() ? &*active : &shown.front();
  }
  Frame frame{frames[best->index], {}};
  if (best->extents) frame.mapping = mapping_for_frame(*best->extents, window.rect);
  return frame;
}

// The nodes in the SHOWING state by one collection query; none when the
// application offers no collection.
std::optional<std::vector<Ref>> AtspiAccessibility::shown_matches(const Ref& frame,
                                                                  Deadline deadline) {
  auto reply = ask_app(
      {call(frame, kCollection, "GetMatches", state_rule({ATSPI_STATE_SHOWING}), "(a(so))")},
      deadline);
  return refs_of(reply[0].get());
}

// The application's cache (offered once an event listener is registered)
// gives names, roles and states of the whole tree in one call. None when
// the application has no cache.
std::optional<std::vector<AtspiAccessibility::NodeInfo>> AtspiAccessibility::shown_from_cache(
    const Ref& frame, Deadline deadline) {
  auto reply = ask_app({call({frame.bus, "/org/a11y/atspi/cache"}, "org.a11y.atspi.Cache",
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
  std::vector<std::pair<const Item*, std::string>> stack;  // with the parent's path
  auto push_children = [&](const std::string& parent) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    std::sort(it->second.begin(), it->second.end(),
              [](const Item& a, const Item& b) { return a.index < b.index; });
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.emplace_back(&*c, parent);
  };
  push_children(frame.path);
  std::set<std::string> seen;
  while (!stack.empty()) {
    auto [item, parent] = stack.back();
    stack.pop_back();
    if (!seen.insert(item->path).second) continue;
    const bool showing = has_state(item->states, ATSPI_STATE_SHOWING);
    if (showing) {
      out.push_back({{frame.bus, item->path}, parent, item->name, item->role, item->states, ""});
    }
    // Some containers (lists, tables) keep their children out of the cache
    // (a count of -1): their part of the tree is read through queries.
    auto cached_children = children.find(item->path);
    const std::size_t known = cached_children == children.end() ? 0 : cached_children->second.size();
    if (item->child_count < 0 || static_cast<std::size_t>(item->child_count) > known) {
      if (showing) {
        for (NodeInfo& n : shown_from_queries({frame.bus, item->path}, deadline).value_or(std::vector<NodeInfo>{})) {
          if (seen.insert(n.ref.path).second) out.push_back(std::move(n));
        }
      }
      continue;
    }
    push_children(item->path);
  }
  return out;
}

// One collection query and a few calls per node, for applications without
// a cache; none when there is no collection either.
std::optional<std::vector<AtspiAccessibility::NodeInfo>> AtspiAccessibility::shown_from_queries(
    const Ref& frame, Deadline deadline) {
  std::optional<std::vector<Ref>> shown = shown_matches(frame, deadline);
  if (!shown) return std::nullopt;
  std::vector<DbusCall> ask;
  ask.reserve(shown->size() * 3);
  for (const Ref& r : *shown) {
    ask.push_back(call(r, kProperties, "GetAll", g_variant_new("(s)", kAccessible), "(a{sv})"));
    ask.push_back(call(r, kAccessible, "GetRole", nullptr, "(u)"));
    ask.push_back(call(r, kAccessible, "GetState", nullptr, "(au)"));
  }
  auto replies = ask_app(std::move(ask), deadline);
  std::vector<NodeInfo> out;
  out.reserve(shown->size());
  for (std::size_t i = 0; i < shown->size(); ++i) {
    NodeInfo node;
    node.ref = (*shown)[i];
    GVariant* all = replies[i * 3].get();
    node.name = string_property(all, "Name");
    node.automation_id = string_property(all, "AccessibleId");
    node.parent = parent_path_property(all);
    if (GVariant* r = replies[i * 3 + 1].get()) g_variant_get(r, "(u)", &node.role);
    // An unreadable state counts as enabled.
    node.states = replies[i * 3 + 2] ? states_of(replies[i * 3 + 2].get())
                                     : (std::uint64_t{1} << ATSPI_STATE_ENABLED);
    out.push_back(std::move(node));
  }
  return out;
}

// GTK 4 offers neither cache nor collection: the tree is walked level by
// level, each level's questions sent together. It marks no child SHOWING,
// so when nothing below the frame is, every node counts as shown; the
// element list's window filter drops what lies outside.
std::vector<AtspiAccessibility::NodeInfo> AtspiAccessibility::shown_from_walk(const Ref& frame,
                                                                              Deadline deadline) {
  std::map<std::string, std::vector<Ref>> children;  // by parent path
  std::map<std::string, NodeInfo> info;               // by path
  std::vector<Ref> level{frame};
  std::size_t total = 0;
  while (!level.empty() && total < kMaxWalked && std::chrono::steady_clock::now() < deadline) {
    // GTK 4.8 has no GetChildren: a count, then each child by its index.
    std::vector<DbusCall> ask;
    for (const Ref& r : level) {
      ask.push_back(call(r, kProperties, "Get", g_variant_new("(ss)", kAccessible, "ChildCount"), "(v)"));
    }
    auto counts = ask_app(std::move(ask), deadline);
    std::vector<DbusCall> ask_children;
    std::vector<std::size_t> parent_of;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const gint32 count = counts[i] ? int_in_variant(counts[i].get()) : 0;
      for (gint32 k = 0; k < count && total + ask_children.size() < kMaxWalked; ++k) {
        ask_children.push_back(call(level[i], kAccessible, "GetChildAtIndex", g_variant_new("(i)", k), "((so))"));
        parent_of.push_back(i);
      }
    }
    auto child_replies = ask_app(std::move(ask_children), deadline);
    std::vector<Ref> next;
    for (std::size_t k = 0; k < child_replies.size(); ++k) {
      if (!child_replies[k]) continue;
      const char* bus = nullptr;
      const char* path = nullptr;
      g_variant_get(child_replies[k].get(), "((&s&o))", &bus, &path);
      Ref c{bus, path};
      const Ref& parent = level[parent_of[k]];
      if (info.contains(c.path) || c.path == frame.path) continue;
      info[c.path] = NodeInfo{c, parent.path, "", 0, 0, ""};
      children[parent.path].push_back(c);
      next.push_back(std::move(c));
      ++total;
    }
    std::vector<DbusCall> details;
    for (const Ref& r : next) {
      details.push_back(call(r, kProperties, "Get", g_variant_new("(ss)", kAccessible, "Name"), "(v)"));
      details.push_back(call(r, kAccessible, "GetRole", nullptr, "(u)"));
      details.push_back(call(r, kAccessible, "GetState", nullptr, "(au)"));
    }
    auto replies = ask_app(std::move(details), deadline);
    for (std::size_t i = 0; i < next.size(); ++i) {
      NodeInfo& n = info[next[i].path];
      if (GVariant* r = replies[i * 3].get()) n.name = string_in_variant(r);
      if (GVariant* r = replies[i * 3 + 1].get()) g_variant_get(r, "(u)", &n.role);
      n.states = states_of(replies[i * 3 + 2].get());
    }
    level = std::move(next);
  }
  const bool marks_showing = std::any_of(info.begin(), info.end(), [](const auto& entry) {
    return has_state(entry.second.states, ATSPI_STATE_SHOWING);
  });

  std::vector<NodeInfo> out;
  std::vector<const Ref*> stack;
  auto push_children = [&](const std::string& parent) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.push_back(&*c);
  };
  push_children(frame.path);
  while (!stack.empty()) {
    const Ref* r = stack.back();
    stack.pop_back();
    const NodeInfo& n = info[r->path];
    if (!marks_showing || has_state(n.states, ATSPI_STATE_SHOWING)) out.push_back(n);
    push_children(r->path);
  }
  return out;
}

std::vector<AtspiAccessibility::NodeInfo> AtspiAccessibility::read_nodes(const Ref& frame,
                                                                         Deadline deadline) {
  std::optional<std::vector<NodeInfo>> nodes;
  // An answer without a single shown node is no answer: GTK 4 gives such
  // empty ones.
  if (reading_.use_cache) nodes = shown_from_cache(frame, deadline);
  read_from_cache_ = nodes && !nodes->empty();
  if (!nodes || nodes->empty()) nodes = shown_from_queries(frame, deadline);
  if (!nodes || nodes->empty()) nodes = shown_from_walk(frame, deadline);
  return std::move(*nodes);
}

// Types, enabled flags and names of the nodes, then their rectangles in
// screen pixels, read in slices until max of them can be kept.
std::vector<AccessibleNode> AtspiAccessibility::describe(std::vector<NodeInfo> nodes,
                                                         const Frame& frame, std::size_t max,
                                                         Deadline deadline) {
  std::map<std::string, std::size_t> index_of;
  for (std::size_t i = 0; i < nodes.size(); ++i) index_of[nodes[i].ref.path] = i;
  std::vector<NamingNode> naming(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    auto parent = index_of.find(nodes[i].parent);
    unsigned parent_role = 0;
    if (parent != index_of.end()) {
      naming[i].parent = parent->second;
      parent_role = nodes[parent->second].role;
    }
    naming[i].name = nodes[i].name;
    naming[i].control_type = control_type_for_role(
        nodes[i].role, has_state(nodes[i].states, ATSPI_STATE_EDITABLE), parent_role);
  }

  // Unnamed sliders and spin buttons are named by their value; other
  // unnamed nodes, when no content names them, by their automation id.
  std::vector<DbusCall> ask;
  std::vector<std::size_t> asked;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!blank(nodes[i].name) && !is_placeholder_name(nodes[i].name)) continue;
    if (named_by_value(naming[i].control_type)) {
      ask.push_back(call(nodes[i].ref, kProperties, "Get",
                         g_variant_new("(ss)", "org.a11y.atspi.Value", "CurrentValue"), "(v)"));
      asked.push_back(i);
    } else if (nodes[i].automation_id.empty() && !kept_when_unnamed(naming[i].control_type)) {
      ask.push_back(call(nodes[i].ref, kProperties, "Get",
                         g_variant_new("(ss)", kAccessible, "AccessibleId"), "(v)"));
      asked.push_back(i);
    }
  }
  auto replies = ask_app(std::move(ask), deadline);
  for (std::size_t k = 0; k < asked.size(); ++k) {
    GVariant* r = replies[k].get();
    if (r == nullptr) continue;
    const std::size_t i = asked[k];
    if (named_by_value(naming[i].control_type)) {
      naming[i].value = double_in_variant(r);
    } else {
      nodes[i].automation_id = string_in_variant(r);
    }
  }
  std::vector<std::string> names = names_with_content(naming);

  std::vector<std::optional<AccessibleRect>> rects(nodes.size());
  std::size_t keepable = 0;
  std::size_t read_to = 0;  // nodes before this one have been asked
  while (read_to < nodes.size() && keepable < max && std::chrono::steady_clock::now() < deadline) {
    std::vector<DbusCall> slice;
    std::vector<std::size_t> sliced;
    for (; read_to < nodes.size() && sliced.size() < kRectSlice; ++read_to) {
      if (blank(names[read_to]) && nodes[read_to].automation_id.empty() &&
          !kept_when_unnamed(naming[read_to].control_type)) {
        continue;
      }
      slice.push_back(call(nodes[read_to].ref, kComponent, "GetExtents",
                           g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)),
                           "((iiii))"));
      sliced.push_back(read_to);
    }
    auto slice_replies = ask_app(std::move(slice), deadline);
    for (std::size_t k = 0; k < sliced.size(); ++k) {
      std::optional<AccessibleRect> r = rect_of(slice_replies[k].get());
      if (!r) continue;
      r = frame.mapping.apply(*r);
      rects[sliced[k]] = r;
      if (r->right - r->left + 1 > 2 && r->bottom - r->top + 1 > 2) ++keepable;
    }
  }

  std::vector<AccessibleNode> out;
  out.reserve(read_to);
  for (std::size_t i = 0; i < read_to; ++i) {
    AccessibleNode node;
    const bool linked = link_ != nullptr && nodes[i].ref.bus == app_;
    node.element = std::make_shared<AtspiElement>(linked ? link_ : bus_.get(),
                                                  linked ? "" : nodes[i].ref.bus,
                                                  nodes[i].ref.path, frame.mapping);
    node.name = std::move(names[i]);
    node.control_type = std::move(naming[i].control_type);
    node.automation_id = std::move(nodes[i].automation_id);
    node.rect = rects[i];
    node.enabled = usable_in_states(node.control_type, nodes[i].states);
    out.push_back(std::move(node));
  }
  return out;
}

void AtspiAccessibility::use_link_of(const Frame& frame, std::int64_t pid, Deadline deadline) {
  app_ = frame.ref.bus;
  link_ = reading_.direct ? links_.link_for(bus_.get(), app_, pid, deadline) : nullptr;
}

std::vector<glib::Ptr<GVariant>> AtspiAccessibility::ask_app(std::vector<DbusCall> calls,
                                                             Deadline deadline) {
  const bool all_for_app = std::all_of(calls.begin(), calls.end(),
                                       [&](const DbusCall& c) { return c.destination == app_; });
  if (link_ == nullptr || !all_for_app) return call_all(bus_.get(), std::move(calls), deadline);
  for (DbusCall& c : calls) c.destination.clear();
  return call_all(link_, std::move(calls), deadline);
}

std::vector<AccessibleNode> AtspiAccessibility::read_tree(const WindowInfo& window,
                                                          std::size_t max, Deadline deadline) {
  ++tree_reads_;
  std::optional<Frame> frame = frame_for(window, deadline);
  if (!frame) return {};
  use_link_of(*frame, window.pid, deadline);
  if (link_ != nullptr) ++direct_reads_;
  const std::uint64_t moves = reading_.reuse ? changes_.hear_moves(app_, deadline) : 0;
  const std::uint64_t events = changes_.count(app_);
  std::vector<NodeInfo> nodes = read_nodes(frame->ref, deadline);
  std::vector<std::string> paths;
  paths.reserve(nodes.size());
  for (const NodeInfo& n : nodes) paths.push_back(n.ref.path);
  std::vector<AccessibleNode> out = describe(std::move(nodes), *frame, max, deadline);
  // Only applications with a tree cache are known to send change events.
  if (reading_.reuse && read_from_cache_ && std::chrono::steady_clock::now() < deadline) {
    paths.resize(out.size());
    kept_.keep({window, max, app_, events, moves, frame->mapping, out, std::move(paths)});
  }
  return out;
}

std::vector<AccessibleNode> AtspiAccessibility::on_screen_descendants(const WindowInfo& window,
                                                                      std::size_t max) {
  if (window.pid <= 0) return {};
  // The accessibility bus can be restarted under us.
  if ((!bus_ || g_dbus_connection_is_closed(bus_.get())) && !connect()) return {};
  last_look_ = std::chrono::steady_clock::now();
  const Deadline deadline = last_look_ + limit_;
  if (reading_.reuse) {
    if (auto kept = kept_.reuse(window, max, bus_.get(), changes_, deadline)) return *kept;
  }
  kept_.forget();
  return read_tree(window, max, deadline);
}

std::optional<std::chrono::steady_clock::time_point> AtspiAccessibility::quiet_at() const {
  if (changes_.moves_span() == 0) return std::nullopt;
  return last_look_ + reading_.moves_held;
}

void AtspiAccessibility::quiet() {
  changes_.quiet_moves();
  kept_.forget();
}

}  // namespace mentovo::x11
