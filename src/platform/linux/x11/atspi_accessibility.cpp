/*
 * Finds the AT-SPI frame that stands for an X window and returns its nodes with names, types,
 * states and screen rectangles. on_screen_descendants answers from the kept tree where it can, and
 * otherwise runs read_tree, which goes through frame_for, use_link_of, read_nodes and describe
 * under one deadline. use_link_of has to come before the calls made through ask_app, because app_
 * and link_ decide there which connection carries them. A read that reaches the deadline marks the
 * application busy, and later looks then do without new questions until it has answered. connect
 * can run again when the bus has closed, and drops what was learnt over the old connection.
 */
#include "platform/linux/x11/atspi_accessibility.hpp"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/linux/x11/atspi_naming.hpp"
#include "platform/linux/x11/atspi_replies.hpp"
#include "platform/linux/x11/atspi_roles.hpp"
#include "platform/linux/x11/atspi_tree_reading.hpp"

namespace mentovo::x11 {
namespace {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
// A live rectangle is awaited for less than its caller's 400 ms.
constexpr int kRectTimeoutMs = 300;
// Rectangles are asked in slices, so that reading stops near the cap.
constexpr std::size_t kRectSlice = 250;

using Ref = AtspiAccessibility::Ref;

// An empty text counts as blank. The text must be valid UTF-8, as g_utf8_next_char steps by the
// lead byte alone and could otherwise run past the end.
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
  // Takes its own reference to the connection, so an element handed out can still ask for its
  // rectangle after the reader has dropped that link or reconnected.
  AtspiElement(GDBusConnection* connection, std::string destination, std::string path,
               ExtentsMapping mapping)
      : bus_(G_DBUS_CONNECTION(g_object_ref(connection))),
        destination_(std::move(destination)),
        path_(std::move(path)),
        mapping_(mapping) {}

  // Asks the application afresh, then applies the mapping worked out when the frame was read. No
  // name is given as destination over a peer connection, since there is no bus there to route by
  // it. An error or a time-out is not reported apart from a missing rectangle.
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

// Gives an empty string when the call fails. The "&s" format only borrows the text from the reply,
// so it has to be copied into the returned string before the reply is freed.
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

// A caller may share one switch between several readers; with null the reader makes its own.
AtspiAccessibility::AtspiAccessibility(std::chrono::milliseconds limit, AtspiReading reading,
                                       std::shared_ptr<AccessibilitySwitch> desktop_switch)
    : limit_(limit),
      reading_(reading),
      switch_(desktop_switch ? std::move(desktop_switch)
                             : std::make_shared<AccessibilitySwitch>()) {}

AtspiAccessibility::~AtspiAccessibility() = default;

// The context becomes the thread's default before connecting, because GDBus delivers signals and
// asynchronous replies to the context that was the default when the subscription or call was made.
// A false result is not final: on_screen_descendants tries to connect again.
bool AtspiAccessibility::start() {
  context_.reset(g_main_context_new());
  g_main_context_push_thread_default(context_.get());
  return connect();
}

// Starts from nothing each time. The change watch, the links and the kept tree go before bus_
// does, as they were built on the old connection. The pids go too: unique names are unique only
// within one running bus, so after a restart the same name may belong to another application.
bool AtspiAccessibility::connect() {
  kept_.forget();
  busy_.clear();
  cache_.forget();
  changes_.stop();
  links_.clear();
  bus_.reset();
  pids_.clear();
  std::string address;
  {
    // The session bus is needed only to learn the address of the accessibility bus, so this
    // reference ends with the block.
    glib::Object<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!session) return false;
    address = a11y_bus_address(session.get());
    if (!address.empty()) switch_->turn_on();
  }
  if (address.empty()) return false;
  // The message bus flag makes GDBus send Hello, which gives this connection its unique name;
  // without it the bus would not route calls to the applications.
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

// Takes three rounds of calls: the registry's applications, the pids of those not yet known, then
// the children of every application with the wanted pid. Replies are matched to calls by index,
// and a null reply means that call got no answer. One process may own several bus names, so the
// frames of all of them are gathered.
std::vector<Ref> AtspiAccessibility::frames_of(std::int64_t pid, Deadline deadline) {
  auto apps_reply = call_all(
      bus_.get(), {call({kRegistry, kRootPath}, kAccessible, "GetChildren", nullptr, "(a(so))")},
      deadline);
  std::vector<Ref> apps = refs_of(apps_reply[0].get());
  std::set<std::string> live;
  for (const Ref& app : apps) live.insert(app.bus);
  // Names that have left the registry are dropped from the pids and the links together, so neither
  // grows as applications come and go.
  std::erase_if(pids_, [&](const auto& entry) { return !live.contains(entry.first); });
  links_.keep_only(live);

  std::vector<DbusCall> ask;
  std::vector<std::string> asked;
  for (const Ref& app : apps) {
    // With ten applications listed and nine already known, only one pid is asked for.
    if (pids_.contains(app.bus)) continue;
    ask.push_back({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "GetConnectionUnixProcessID", g_variant_new("(s)", app.bus.c_str()), "(u)"});
    asked.push_back(app.bus);
  }
  auto pid_replies = call_all(bus_.get(), std::move(ask), deadline);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    // A name left without a pid here stays out of pids_, so the next look asks for it again.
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
  // Each frame is asked for its name, states and extents together, so the replies for frames[i]
  // are the three in replies[i].
  auto replies = ask_each<3>(
      [&](std::vector<DbusCall> calls) { return call_all(bus_.get(), std::move(calls), deadline); },
      frames, {ask_name, ask_state, ask_extents});
  struct Candidate {
    std::size_t index;
    bool titled;
    bool active;
    std::optional<AccessibleRect> extents;
  };
  std::vector<Candidate> shown;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& [name_reply, state_reply, extents_reply] = replies[i];
    const std::string name = name_reply ? string_in_variant(name_reply.get()) : std::string();
    const std::uint64_t states = states_of(state_reply.get());
    // A frame whose states could not be read has no showing flag to find and may drop out here, as
    // hidden ones do.
    if (!has_state(states, ATSPI_STATE_SHOWING)) continue;
    shown.push_back({.index = i,
                     .titled = name == window.title,
                     .active = has_state(states, ATSPI_STATE_ACTIVE),
                     .extents = rect_of(extents_reply.get())});
  }
  // Titles narrow the choice only if at least one frame matches; a window whose title differs from
  // its frame's name still keeps all its candidates.
  if (std::any_of(shown.begin(), shown.end(), [](const Candidate& c) { return c.titled; })) {
    std::erase_if(shown, [](const Candidate& c) { return !c.titled; });
  }
  if (shown.empty()) return std::nullopt;
  const Candidate* best = nullptr;
  double best_distance = 0;
  for (const Candidate& c : shown) {
    if (!c.extents) continue;
    std::optional<double> d = frame_distance(*c.extents, window.rect);
    // The strict comparison keeps the earlier frame when two are equally far: distances of 40, 0
    // and 0 choose the second. best points into shown, which must not change from here on.
    if (d && (!best || *d < best_distance)) {
      best = &c;
      best_distance = *d;
    }
  }
  if (best == nullptr) {
    auto active =
        std::find_if(shown.begin(), shown.end(), [](const Candidate& c) { return c.active; });
    // No extents could decide, so the active frame is taken, or else the first one showing.
    best = active != shown.end() ? &*active : &shown.front();
  }
  Frame frame{.ref = frames[best->index], .mapping = {}};
  // Without extents the mapping stays the default one.
  if (best->extents) frame.mapping = mapping_for_frame(*best->extents, window.rect);
  return frame;
}

// Tries the ways of reading in turn: the tree cache, then queries, then a walk from node to node.
// Each later way runs only when the one before gave nothing. changes is the application's event
// count taken before the read, which the cache uses to judge an earlier reply.
std::vector<NodeInfo> AtspiAccessibility::read_nodes(const Ref& frame, std::uint64_t changes,
                                                     Deadline deadline) {
  const AskBatch ask = [&](std::vector<DbusCall> calls) {
    return ask_app(std::move(calls), deadline);
  };
  std::optional<std::vector<NodeInfo>> nodes;
  // An answer without a single shown node is no answer: GTK 4 gives such
  // empty ones.
  if (reading_.use_cache) {
    // Without reuse nothing tells whether a late reply is still true.
    if (!reading_.reuse) cache_.forget();
    // The frame may be on the application's own connection or on the bus; the connection and the
    // destination must be chosen together, as an empty destination fits only the former.
    const bool linked = link_ != nullptr && frame.bus == app_;
    nodes = shown_from_cache(cache_.reply(linked ? link_ : bus_.get(), linked ? "" : frame.bus,
                                          frame, changes, deadline),
                             ask, frame);
    cache_asks_ = cache_.asked();
  }
  // Set before the fallbacks run, so it is true only if the cache itself gave nodes. read_tree
  // keeps a tree for reuse on this condition.
  read_from_cache_ = nodes && !nodes->empty();
  if (!nodes || nodes->empty()) nodes = shown_from_queries(ask, frame);
  if (!nodes || nodes->empty()) nodes = shown_from_walk(ask, frame, deadline);
  return std::move(*nodes);
}

// Types, enabled flags and names of the nodes, then their rectangles in
// screen pixels, read in slices until max of them can be kept.
std::vector<AccessibleNode> AtspiAccessibility::describe(std::vector<NodeInfo> nodes,
                                                         const Frame& frame, std::size_t max,
                                                         Deadline deadline) {
  // Maps each object path to its place in nodes, so that parents can be found by index.
  std::map<std::string, std::size_t> index_of;
  for (std::size_t i = 0; i < nodes.size(); ++i) index_of[nodes[i].ref.path] = i;
  std::vector<NamingNode> naming(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    auto parent = index_of.find(nodes[i].parent);
    unsigned parent_role = 0;
    // A parent that is not among the nodes, such as one above the frame, leaves the index unset
    // and the role 0.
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
  // Holds the node index for each question. If only nodes 3 and 7 need asking, asked is {3, 7} and
  // replies[1] belongs to node 7.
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
    // The same test that chose the question tells how to read its answer: a number for a value, a
    // string for an id. control_type must therefore not change in between.
    if (named_by_value(naming[i].control_type)) {
      naming[i].value = double_in_variant(r);
    } else {
      nodes[i].automation_id = string_in_variant(r);
    }
  }
  // Runs after the replies are in, because a value read above may be what names the node.
  std::vector<std::string> names = names_with_content(naming);

  std::vector<std::optional<AccessibleRect>> rects(nodes.size());
  std::size_t keepable = 0;
  std::size_t read_to = 0;  // nodes before this one have been asked
  // Whole slices are read, so more than max nodes can come out. With 600 nodes that all yield a
  // usable rectangle and max 300, the first slice gives 250 and the second 500; the loop then ends
  // with read_to at 500 and the last 100 nodes are left out.
  while (read_to < nodes.size() && keepable < max && std::chrono::steady_clock::now() < deadline) {
    std::vector<DbusCall> slice;
    std::vector<std::size_t> sliced;
    // Nodes that the lists would not keep are passed over without a question and take no place in
    // the slice, yet read_to moves past them, so they still appear in the result without a
    // rectangle.
    for (; read_to < nodes.size() && sliced.size() < kRectSlice; ++read_to) {
      if (blank(names[read_to]) && nodes[read_to].automation_id.empty() &&
          !kept_when_unnamed(naming[read_to].control_type)) {
        continue;
      }
      slice.push_back(ask_extents(nodes[read_to].ref));
      sliced.push_back(read_to);
    }
    auto slice_replies = ask_app(std::move(slice), deadline);
    for (std::size_t k = 0; k < sliced.size(); ++k) {
      std::optional<AccessibleRect> r = rect_of(slice_replies[k].get());
      if (!r) continue;
      r = frame.mapping.apply(*r);
      rects[sliced[k]] = r;
      // Edges are inclusive: left 10 and right 12 make a width of 3, which counts, while right 11
      // makes 2 and does not. Smaller nodes keep their rectangle but do not count towards max.
      if (r->right - r->left + 1 > 2 && r->bottom - r->top + 1 > 2) ++keepable;
    }
  }

  std::vector<AccessibleNode> out;
  out.reserve(read_to);
  // Nodes go out in their order and with none skipped, so out[i] is nodes[i]. read_tree relies on
  // this to pair paths with the result.
  for (std::size_t i = 0; i < read_to; ++i) {
    AccessibleNode node;
    const bool linked = link_ != nullptr && nodes[i].ref.bus == app_;
    node.element =
        std::make_shared<AtspiElement>(linked ? link_ : bus_.get(), linked ? "" : nodes[i].ref.bus,
                                       nodes[i].ref.path, frame.mapping);
    node.name = std::move(names[i]);
    node.control_type = std::move(naming[i].control_type);
    node.automation_id = std::move(nodes[i].automation_id);
    node.rect = rects[i];
    // Reads the type from node, because the one in naming has just been moved away.
    node.enabled = usable_in_states(node.control_type, nodes[i].states);
    out.push_back(std::move(node));
  }
  return out;
}

// Sets which application the following ask_app calls are for. link_ is a plain pointer without a
// reference of its own, so it has to be chosen anew for each read: links_ may have dropped the
// connection since.
void AtspiAccessibility::use_link_of(const Frame& frame, std::int64_t pid, Deadline deadline) {
  app_ = frame.ref.bus;
  link_ = reading_.direct ? links_.link_for(bus_.get(), app_, pid, deadline) : nullptr;
}

std::vector<glib::Ptr<GVariant>> AtspiAccessibility::ask_app(std::vector<DbusCall> calls,
                                                             Deadline deadline) {
  const bool all_for_app = std::all_of(calls.begin(), calls.end(),
                                       [&](const DbusCall& c) { return c.destination == app_; });
  // One call to another bus name sends the whole batch over the bus, so the replies still come
  // back as one list in the order of the calls.
  if (link_ == nullptr || !all_for_app) return call_all(bus_.get(), std::move(calls), deadline);
  for (DbusCall& c : calls) c.destination.clear();
  return call_all(link_, std::move(calls), deadline);
}

void AtspiAccessibility::mark_busy(std::int64_t pid, const Frame* frame) {
  if (frame != nullptr) {
    // The question must go over the connection the read used: there it queues behind the ones left
    // unanswered, and its reply shows that the application has worked through them.
    const bool linked = link_ != nullptr;
    busy_.mark(pid, linked ? link_ : bus_.get(), linked ? "" : app_, frame->ref.path);
    return;
  }
  // Cut while its frames were asked for, over the bus.
  for (const auto& [name, app_pid] : pids_) {
    if (app_pid == pid) busy_.mark(pid, bus_.get(), name, kRootPath);
  }
}

// Does one full read, and leaves in last_cut_ whether the deadline was reached.
std::vector<AccessibleNode> AtspiAccessibility::read_tree(const WindowInfo& window, std::size_t max,
                                                          Deadline deadline) {
  ++tree_reads_;
  std::optional<Frame> frame = frame_for(window, deadline);
  if (!frame) {
    // No frame can mean that the window has none or that time ran out while asking; only the
    // latter marks the application busy.
    last_cut_ = std::chrono::steady_clock::now() >= deadline;
    if (last_cut_) mark_busy(window.pid, nullptr);
    return {};
  }
  use_link_of(*frame, window.pid, deadline);
  if (link_ != nullptr) ++direct_reads_;
  if (reading_.reuse) changes_.follow(app_);
  const std::uint64_t moves = reading_.reuse ? changes_.hear_moves(app_, deadline) : 0;
  // Counted before the nodes are read. A change that arrives during the read then makes the count
  // differ from the one kept with the tree, instead of being taken as already included.
  const std::uint64_t events = changes_.count(app_);
  std::vector<NodeInfo> nodes = read_nodes(frame->ref, events, deadline);
  // Copied out now, as describe takes the nodes over.
  std::vector<std::string> paths;
  paths.reserve(nodes.size());
  for (const NodeInfo& n : nodes) paths.push_back(n.ref.path);
  std::vector<AccessibleNode> out = describe(std::move(nodes), *frame, max, deadline);
  const bool cut = std::chrono::steady_clock::now() >= deadline;
  if (cut) mark_busy(window.pid, &*frame);
  last_cut_ = cut;
  // Only applications with a tree cache are known to send change events. A
  // read cut at the limit is kept too, to stand in while the application
  // works through the questions left of it.
  if (reading_.reuse && read_from_cache_) {
    // describe may stop early: with 600 nodes read and 500 described, the first 500 paths are
    // kept, so each path still matches its node.
    paths.resize(out.size());
    // out is copied here because it is also the return value. The values are given by position and
    // must follow the order of the kept tree's fields.
    kept_.keep({window, max, app_, events, moves, frame->mapping, out, std::move(paths), cut});
  }
  return out;
}

std::vector<AccessibleNode> AtspiAccessibility::on_screen_descendants(const WindowInfo& window,
                                                                      std::size_t max) {
  // Cleared before the early returns, so an earlier cut is not reported for a look that read
  // nothing.
  last_cut_ = false;
  if (window.pid <= 0) return {};
  // The accessibility bus can be restarted under us.
  if ((!bus_ || g_dbus_connection_is_closed(bus_.get())) && !connect()) return {};
  // Taken before any reading, so the time spent on the read counts against both the limit and the
  // span that quiet_at measures.
  last_look_ = std::chrono::steady_clock::now();
  const Deadline deadline = last_look_ + limit_;
  // Asked now, a busy application would answer only after the rest.
  if (busy_.answering(window.pid)) {
    last_cut_ = true;
    // The kept tree may be out of date here, and last_cut_ says so; with none that fits, the
    // answer is empty.
    return kept_.as_read(window, max).value_or(std::vector<AccessibleNode>{});
  }
  if (reading_.reuse) {
    if (auto kept = kept_.reuse(window, max, bus_.get(), changes_, deadline)) return *kept;
  }
  // read_tree stores a tree only when it came from the cache, so without this an older one would
  // survive a read that keeps nothing.
  kept_.forget();
  return read_tree(window, max, deadline);
}

// Gives no time when no moves are being listened for. Otherwise it is moves_held after the last
// look, by default 60000 ms, so each further look puts it off.
std::optional<std::chrono::steady_clock::time_point> AtspiAccessibility::quiet_at() const {
  if (changes_.moves_span() == 0) return std::nullopt;
  return last_look_ + reading_.moves_held;
}

// The kept tree goes along with the move events: without them its rectangles could become outdated
// unnoticed. The next look reads the tree again.
void AtspiAccessibility::quiet() {
  changes_.quiet_moves();
  kept_.forget();
}

}  // namespace mentovo::x11
