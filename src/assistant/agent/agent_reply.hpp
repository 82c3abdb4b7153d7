#pragma once
// The do-it agent's model reply and the fields of its actions.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"

namespace mentovo {

inline constexpr std::size_t kMaxAgentActions = 4;

struct AgentReply {
  std::string say;
  std::vector<nlohmann::json> actions;  // at most four
  bool risky = false;
};

// "actions" when it is a non-empty array, else a lone "action" object.
AgentReply read_agent_reply(const nlohmann::json& reply);

// "done" when "type" is missing or not text.
std::string action_type(const nlohmann::json& action);
// The member when it is text.
std::optional<std::string> action_text(const nlohmann::json& action, std::string_view key);
// click, double_click, right_click and scroll.
bool is_pointer_type(std::string_view type);
// [x, y, w, h] of exactly four numbers with w and h above 1.
std::optional<Rect> action_box(const nlohmann::json& action);
// Whole notches of "amount" (3 when missing, fractional or out of range),
// held to -20..20 so that no amount can block the agent for long.
std::int64_t scroll_notches(const nlohmann::json& action);

}  // namespace mentovo
