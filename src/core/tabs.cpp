#include "core/tabs.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kSeedPairs = 6;

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

ChatHistory last_pairs(const ChatHistory& seed) {
  std::size_t skip = seed.size() > kSeedPairs ? seed.size() - kSeedPairs : 0;
  return ChatHistory(seed.begin() + static_cast<std::ptrdiff_t>(skip), seed.end());
}

}  // namespace

std::string tab_id_filter(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (out.size() == 40) break;
    if (is_id_char(c)) out += c;
  }
  return out;
}

void switch_tab(Core& core, std::string_view id, const ChatHistory& seed) {
  std::string next = tab_id_filter(id);
  if (next.empty()) return;
  auto current = core.tab_id.lock();
  if (*current == next) return;
  auto stored = core.tab_histories.lock();
  ChatHistory history;
  if (auto it = stored->find(next); it != stored->end()) {
    history = std::move(it->second);
    stored->erase(it);
  }
  if (history.empty()) history = last_pairs(seed);
  // One swap under the history lock: an answer stored in the middle of a
  // switch must land in one tab or the other, never be overwritten.
  (*stored)[*current] = core.chat_history.replace(std::move(history));
  *current = std::move(next);
}

void close_tab(Core& core, std::string_view id) {
  core.tab_histories.with([&](auto& stored) { stored.erase(std::string(id)); });
}

}  // namespace mentovo
