#include <atspi/atspi-constants.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/linux/x11/atspi_tree_reading.hpp"

namespace mentovo::x11 {
namespace {

// One entry of the cache.
struct CachedItem {
  std::string path;
  gint32 index = 0;
  gint32 child_count = 0;  // -1: the children are not in the cache
  std::string name;
  guint32 role = 0;
  std::uint64_t states = 0;
};

using ChildrenByParent = std::map<std::string, std::vector<CachedItem>>;

std::optional<ChildrenByParent> read_cache(const AskBatch& ask, const AtspiRef& frame) {
  auto reply = ask({call({frame.bus, "/org/a11y/atspi/cache"}, "org.a11y.atspi.Cache", "GetItems",
                         nullptr, nullptr)});
  if (!reply[0] ||
      !g_variant_is_of_type(reply[0].get(), G_VARIANT_TYPE("(a((so)(so)(so)iiassusau))"))) {
    return std::nullopt;
  }
  ChildrenByParent children;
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
    children[parent_path].push_back(CachedItem{.path = obj_path,
                                               .index = index,
                                               .child_count = count,
                                               .name = name,
                                               .role = role,
                                               .states = states_of(wrapped.get())});
  }
  return children;
}

}  // namespace

std::optional<std::vector<NodeInfo>> shown_from_cache(const AskBatch& ask, const AtspiRef& frame) {
  std::optional<ChildrenByParent> cached = read_cache(ask, frame);
  if (!cached || !cached->contains(frame.path)) return std::nullopt;
  ChildrenByParent& children = *cached;

  // Tree order: each node before its children, children by their index.
  std::vector<NodeInfo> out;
  std::vector<std::pair<const CachedItem*, std::string>> stack;  // with the parent's path
  auto push_children = [&](const std::string& parent) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    std::sort(it->second.begin(), it->second.end(),
              [](const CachedItem& a, const CachedItem& b) { return a.index < b.index; });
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
      out.push_back(NodeInfo{.ref = {frame.bus, item->path},
                             .parent = parent,
                             .name = item->name,
                             .role = item->role,
                             .states = item->states,
                             .automation_id = ""});
    }
    // Some containers (lists, tables) keep their children out of the cache
    // (a count of -1): their part of the tree is read through queries.
    auto cached_children = children.find(item->path);
    const std::size_t known = cached_children == children.end() ? 0 : cached_children->second.size();
    if (item->child_count < 0 || static_cast<std::size_t>(item->child_count) > known) {
      if (showing) {
        for (NodeInfo& n : shown_from_queries(ask, {frame.bus, item->path}).value_or(std::vector<NodeInfo>{})) {
          if (seen.insert(n.ref.path).second) out.push_back(std::move(n));
        }
      }
      continue;
    }
    push_children(item->path);
  }
  return out;
}

}  // namespace mentovo::x11
