#pragma once
// The three ways the shown nodes below a frame are read, from the fastest:
// the application's tree cache, a collection query, a walk of the tree. Each
// gives the nodes in tree order, each before its children; `ask` sends the
// calls to the application being read.

#include <optional>
#include <vector>

#include "platform/linux/x11/atspi_replies.hpp"

namespace mentovo::x11 {

// The cache (offered once an event listener is registered) gives names,
// roles and states of the whole tree in one reply (see CacheAsk); `ask`
// reads the parts it leaves out. None when there is no such reply.
std::optional<std::vector<NodeInfo>> shown_from_cache(glib::Ptr<GVariant> reply,
                                                      const AskBatch& ask, const AtspiRef& frame);

// One collection query and a few calls per node, for applications without a
// cache; none when there is no collection either.
std::optional<std::vector<NodeInfo>> shown_from_queries(const AskBatch& ask, const AtspiRef& frame);

// For applications with neither (GTK 4): level by level, each level's
// questions sent together, until the deadline or the walk's cap.
std::vector<NodeInfo> shown_from_walk(const AskBatch& ask, const AtspiRef& frame,
                                      Deadline deadline);

}  // namespace mentovo::x11
