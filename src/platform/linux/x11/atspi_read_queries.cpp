/*
 * Reads the shown nodes in two rounds: one match on the frame's collection for everything showing,
 * then a batch for the properties, role and state of each match.
 */
#include <atspi/atspi-constants.h>

#include "platform/linux/x11/atspi_tree_reading.hpp"

namespace mentovo::x11 {

std::optional<std::vector<NodeInfo>> shown_from_queries(const AskBatch& ask,
                                                        const AtspiRef& frame) {
  auto matches =
      ask({call(frame, kCollection, "GetMatches", state_rule({ATSPI_STATE_SHOWING}), "(a(so))")});
  // Without a reply there is no result; a reply with no matches gives an empty list.
  if (!matches[0]) return std::nullopt;
  std::vector<AtspiRef> shown = refs_of(matches[0].get());
  // Replies are tied to nodes by position, so the output keeps the order of the matches.
  auto replies = ask_each<3>(ask, shown, {ask_properties, ask_role, ask_state});
  std::vector<NodeInfo> out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& [all, role, state] = replies[i];
    out.push_back(NodeInfo{
        .ref = shown[i],
        .parent = parent_path_property(all.get()),
        .name = string_property(all.get(), "Name"),
        .role = role_of(role.get()),
        // An unreadable state counts as enabled.
        .states = state ? states_of(state.get()) : (std::uint64_t{1} << ATSPI_STATE_ENABLED),
        .automation_id = string_property(all.get(), "AccessibleId"),
    });
  }
  return out;
}

}  // namespace mentovo::x11
