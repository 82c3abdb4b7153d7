/*
 * Builds the list of shown nodes from a single cache reply instead of asking node by node. The
 * entries are first grouped by their parent's path, then walked depth first from the frame with an
 * explicit stack. Where the cache holds fewer children than an entry claims, that part is fetched
 * through queries and put in at the same place. Two sets of paths, one for each source, keep a
 * node from being listed twice.
 */
#include <atspi/atspi-constants.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/linux/x11/atspi_tree_reading.hpp"

namespace mentovo::x11 {
namespace {

// One entry of the cache. Its texts point into the reply, which outlives
// the entries: a large application's cache holds tens of thousands.
struct CachedItem {
  std::string_view path;
  gint32 index = 0;
  gint32 child_count = 0;  // -1: the children are not in the cache
  std::string_view name;
  guint32 role = 0;
  std::uint64_t states = 0;
};

using ChildrenByParent = std::unordered_map<std::string_view, std::vector<CachedItem>>;

// The map's keys and texts point into the reply, so the two are kept together. Moving a Cache
// hands over the reference and leaves the bytes where they are.
struct Cache {
  glib::Ptr<GVariant> reply;
  ChildrenByParent children;
};

// Joins the two 32-bit words into one set with a bit for each state: state 33 is bit 1 of the
// second word and becomes bit 33. Words that are not there leave their bits at zero.
std::uint64_t state_bits(GVariant* words_array) {
  gsize n = 0;
  const auto* words =
      static_cast<const guint32*>(g_variant_get_fixed_array(words_array, &n, sizeof(guint32)));
  std::uint64_t bits = 0;
  if (n >= 1) bits |= words[0];
  if (n >= 2) bits |= static_cast<std::uint64_t>(words[1]) << 32;
  return bits;
}

std::optional<Cache> read_cache(glib::Ptr<GVariant> reply) {
  // The type is checked in full first, because unpacking with a format that does not match is an
  // error in GLib.
  if (!reply || !g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(a((so)(so)(so)iiassusau))"))) {
    return std::nullopt;
  }
  Cache cache{std::move(reply), {}};
  glib::Ptr<GVariant> list(g_variant_get_child_value(cache.reply.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, list.get());
  while (glib::Ptr<GVariant> entry{g_variant_iter_next_value(&iter)}) {
    const char *obj_bus, *obj_path, *app_bus, *app_path, *parent_bus, *parent_path, *name, *desc;
    gint32 index = 0, count = 0;
    guint32 role = 0;
    GVariant* states = nullptr;
    // The strings are borrowed and must not be freed. The interfaces are skipped by the null
    // argument, while the states come as a new reference that owned_states releases.
    g_variant_get(entry.get(), "((&s&o)(&s&o)(&s&o)ii*&su&s@au)", &obj_bus, &obj_path, &app_bus,
                  &app_path, &parent_bus, &parent_path, &index, &count, nullptr, &name, &role,
                  &desc, &states);
    glib::Ptr<GVariant> owned_states(states);
    cache.children[parent_path].push_back(CachedItem{.path = obj_path,
                                                     .index = index,
                                                     .child_count = count,
                                                     .name = name,
                                                     .role = role,
                                                     .states = state_bits(states)});
  }
  return cache;
}

}  // namespace

std::optional<std::vector<NodeInfo>> shown_from_cache(glib::Ptr<GVariant> reply,
                                                      const AskBatch& ask, const AtspiRef& frame) {
  std::optional<Cache> cached = read_cache(std::move(reply));
  // A frame without cached children gives no result instead of an empty list, so the caller can
  // tell that the cache did not cover it.
  if (!cached || !cached->children.contains(frame.path)) return std::nullopt;
  ChildrenByParent& children = cached->children;

  // Tree order: each node before its children, children by their index.
  std::vector<NodeInfo> out;
  std::vector<std::pair<const CachedItem*, std::string_view>> stack;  // with the parent's path
  auto push_children = [&](std::string_view parent) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    std::sort(it->second.begin(), it->second.end(),
              [](const CachedItem& a, const CachedItem& b) { return a.index < b.index; });
    // Pushed in reverse, so that the child with the lowest index is popped first: 0, 1, 2 go on as
    // 2, 1, 0. The stack points into these vectors, so a list is sorted before its pointers are
    // taken.
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.emplace_back(&*c, parent);
  };
  push_children(frame.path);
  std::unordered_set<std::string_view> seen;           // cached items
  std::set<std::string, std::less<>> seen_by_queries;  // nodes the queries gave
  while (!stack.empty()) {
    auto [item, parent] = stack.back();
    stack.pop_back();
    // An entry may be listed under two parents, or the parent links may form a loop. The first
    // visit counts, which also makes the walk end.
    if (!seen.insert(item->path).second || seen_by_queries.contains(item->path)) {
      continue;
    }
    const bool showing = has_state(item->states, ATSPI_STATE_SHOWING);
    // A node that is not showing is left out, but its cached children are still walked, as they
    // carry states of their own.
    if (showing) {
      out.push_back(NodeInfo{.ref = {frame.bus, std::string(item->path)},
                             .parent = std::string(parent),
                             .name = std::string(item->name),
                             .role = item->role,
                             .states = item->states,
                             .automation_id = ""});
    }
    // Some containers (lists, tables) keep their children out of the cache
    // (a count of -1): their part of the tree is read through queries.
    auto cached_children = children.find(item->path);
    const std::size_t known =
        cached_children == children.end() ? 0 : cached_children->second.size();
    // A count of 5 with 3 entries known means a gap, so the queries replace the cached children
    // altogether. A count of 0 with none known is a plain leaf.
    if (item->child_count < 0 || static_cast<std::size_t>(item->child_count) > known) {
      if (showing) {
        // The item takes the place of the frame here, so the match runs on it alone. A failed
        // query adds nothing and the walk goes on.
        for (NodeInfo& n : shown_from_queries(ask, {frame.bus, std::string(item->path)})
                               .value_or(std::vector<NodeInfo>{})) {
          if (seen.contains(n.ref.path) || !seen_by_queries.insert(n.ref.path).second) continue;
          out.push_back(std::move(n));
        }
      }
      continue;
    }
    push_children(item->path);
  }
  return out;
}

}  // namespace mentovo::x11
