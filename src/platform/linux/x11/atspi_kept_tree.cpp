/*
 * Decides whether the last read can be given again. The cheap comparisons come first: window, node
 * limit, a whole read and an unbroken span of hearing moves. Then a few controls are asked for
 * their present place in one batch, and the application's event count is compared last. A control
 * out of place or a new event discards the read, while a failed early check leaves it kept.
 */
#include "platform/linux/x11/atspi_kept_tree.hpp"

#include <atspi/atspi-constants.h>

#include <algorithm>

#include "platform/linux/x11/dbus_batch.hpp"

namespace mentovo::x11 {
namespace {

// Asked like a live rectangle: a hung application leaves time for the read.
constexpr auto kSampleLimit = std::chrono::milliseconds(300);

// The first, middle and last nodes that have a rectangle.
std::vector<std::size_t> samples_of(const std::vector<AccessibleNode>& nodes) {
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].rect) placed.push_back(i);
  }
  if (placed.size() <= 3) return placed;
  // With 10 placed nodes these are the entries 0, 5 and 9.
  return {placed.front(), placed[placed.size() / 2], placed.back()};
}

}  // namespace

std::optional<std::vector<AccessibleNode>> KeptTree::as_read(const WindowInfo& window,
                                                             std::size_t max) const {
  if (!fits(window, max)) return std::nullopt;
  return read_->nodes;
}

std::optional<std::vector<AccessibleNode>> KeptTree::reuse(const WindowInfo& window,
                                                           std::size_t max, GDBusConnection* bus,
                                                           TreeChanges& changes,
                                                           Deadline deadline) {
  if (!fits(window, max) || read_->cut) return std::nullopt;
  // In a gap between two spans a move would have gone unheard, so the read must belong to the span
  // still running.
  if (read_->moves == 0 || changes.moves_span() != read_->moves) return std::nullopt;
  const std::vector<std::size_t> samples = samples_of(read_->nodes);
  if (samples.empty()) return std::nullopt;
  std::vector<DbusCall> ask;
  for (std::size_t i : samples) {
    ask.push_back({read_->app, read_->paths[i], "org.a11y.atspi.Component", "GetExtents",
                   g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)),
                   "((iiii))"});
  }
  auto replies = call_all(bus, std::move(ask),
                          std::min(deadline, std::chrono::steady_clock::now() + kSampleLimit));
  bool in_place = true;
  for (std::size_t k = 0; k < samples.size() && in_place; ++k) {
    // A control that gives no answer, perhaps because it is gone, counts as moved.
    if (!replies[k]) {
      in_place = false;
      break;
    }
    gint32 x = 0, y = 0, w = 0, h = 0;
    g_variant_get(replies[k].get(), "((iiii))", &x, &y, &w, &h);
    const AccessibleRect now =
        read_->mapping.apply({double(x), double(y), double(x) + w, double(y) + h});
    // The answer has gone through the kept mapping, so both sides are in physical pixels, as edges
    // and not as sizes: x 10 and width 30 become 10 and 40 before scaling.
    in_place = now == *read_->nodes[samples[k]].rect;
  }
  // The count is looked at only after the replies are in; checked earlier, it would miss an event
  // that arrived during the wait.
  if (!in_place || changes.count(read_->app) != read_->events) {
    read_.reset();
    return std::nullopt;
  }
  return read_->nodes;
}

}  // namespace mentovo::x11
