#pragma once
// Conversation tabs: the current tab's history is Core's chat_history, the
// others wait in tab_histories. Lock order: tab_id, tab_histories,
// chat_history.

#include <string>
#include <string_view>

#include "core/core.hpp"

namespace mentovo {

// The ASCII letters, digits and '-' of the text, at most 40 of them.
std::string tab_id_filter(std::string_view text);

// Makes the tab current, keeping the old tab's history. A tab with no stored
// history starts from the last six pairs of the seed.
void switch_tab(Core& core, std::string_view id, const ChatHistory& seed);

// Forgets a stored tab history; the current tab is left as it is.
void close_tab(Core& core, std::string_view id);

}  // namespace mentovo
