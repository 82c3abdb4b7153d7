/*
 * Reads the tree level by level through plain child questions, so that each level costs a few
 * batches and not a wait for each node. Nodes are gathered by path, and the children of each
 * parent in index order. Only when the walk ends is it known whether anything is marked as
 * showing; a second, depth-first pass then filters the nodes and puts them in tree order.
 */
#include <atspi/atspi-constants.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/linux/x11/atspi_tree_reading.hpp"

namespace mentovo::x11 {
namespace {

// A walked tree beyond this is not read further.
constexpr std::size_t kMaxWalked = 6000;

// A child asked of its parent by index.
struct ChildQuestion {
  // Points into the level being read, so the level may be replaced only once its questions are
  // done with.
  const AtspiRef* parent;
  gint32 index;
};

}  // namespace

// GTK 4 marks no child SHOWING, so when nothing below the frame is, every
// node counts as shown; the element list's window filter drops what lies
// outside.
std::vector<NodeInfo> shown_from_walk(const AskBatch& ask, const AtspiRef& frame,
                                      Deadline deadline) {
  std::map<std::string, std::vector<AtspiRef>> children;  // by parent path
  std::map<std::string, NodeInfo> info;                   // by path
  std::vector<AtspiRef> level{frame};
  std::size_t total = 0;
  // Checked between levels. When a limit ends the walk, the nodes gathered so far are still put
  // out.
  while (!level.empty() && total < kMaxWalked && std::chrono::steady_clock::now() < deadline) {
    // GTK 4.8 has no GetChildren: a count, then each child by its index.
    auto counts = ask_each<1>(ask, level, {ask_child_count});
    std::vector<ChildQuestion> questions;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const auto& [count_reply] = counts[i];
      // A node that gives no count is treated as a leaf.
      const gint32 count = count_reply ? int_in_variant(count_reply.get()) : 0;
      // Questions not yet sent count towards the limit too: at 5990 nodes, two parents with 8
      // children each get 8 and 2 questions. This also bounds an absurd count from the
      // application.
      for (gint32 k = 0; k < count && total + questions.size() < kMaxWalked; ++k) {
        questions.push_back({&level[i], k});
      }
    }
    std::vector<DbusCall> ask_children;
    ask_children.reserve(questions.size());
    for (const ChildQuestion& q : questions) {
      ask_children.push_back(
          call(*q.parent, kAccessible, "GetChildAtIndex", g_variant_new("(i)", q.index), "((so))"));
    }
    auto child_replies = ask(std::move(ask_children));
    std::vector<AtspiRef> next;
    for (std::size_t k = 0; k < questions.size(); ++k) {
      if (!child_replies[k]) continue;
      const char* bus = nullptr;
      const char* path = nullptr;
      g_variant_get(child_replies[k].get(), "((&s&o))", &bus, &path);
      AtspiRef c{bus, path};
      const AtspiRef& parent = *questions[k].parent;
      // The first parent to name a node keeps it. Without this, a child that leads back to an
      // ancestor would be walked again and again.
      if (info.contains(c.path) || c.path == frame.path) continue;
      info[c.path] = NodeInfo{
          .ref = c, .parent = parent.path, .name = "", .role = 0, .states = 0, .automation_id = ""};
      children[parent.path].push_back(c);
      next.push_back(std::move(c));
      ++total;
    }
    auto details = ask_each<3>(ask, next, {ask_name, ask_role, ask_state});
    for (std::size_t i = 0; i < next.size(); ++i) {
      const auto& [name, role, state] = details[i];
      NodeInfo& n = info[next[i].path];
      if (name) n.name = string_in_variant(name.get());
      n.role = role_of(role.get());
      n.states = states_of(state.get());
    }
    level = std::move(next);
  }
  // One showing node is enough to trust the marks for the whole tree; with none, the filter below
  // lets everything through.
  const bool marks_showing = std::any_of(info.begin(), info.end(), [](const auto& entry) {
    return has_state(entry.second.states, ATSPI_STATE_SHOWING);
  });

  std::vector<NodeInfo> out;
  std::vector<const AtspiRef*> stack;
  auto push_children = [&](const std::string& parent) {
    auto it = children.find(parent);
    if (it == children.end()) return;
    // Reversed so that the first child is popped first. The pointers stay valid because the lists
    // no longer change.
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.push_back(&*c);
  };
  push_children(frame.path);
  while (!stack.empty()) {
    const AtspiRef* r = stack.back();
    stack.pop_back();
    const NodeInfo& n = info[r->path];
    // A hidden node is skipped but its children are still visited, so an entry's parent path may
    // name a node that is not in the list.
    if (!marks_showing || has_state(n.states, ATSPI_STATE_SHOWING)) out.push_back(n);
    push_children(r->path);
  }
  return out;
}

}  // namespace mentovo::x11
