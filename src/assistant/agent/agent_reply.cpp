#include "assistant/agent/agent_reply.hpp"

#include <algorithm>

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::int64_t kDefaultNotches = 3;
constexpr std::int64_t kMaxNotches = 20;

}  // namespace

AgentReply read_agent_reply(const json& reply) {
  AgentReply out;
  if (!reply.is_object()) return out;
  if (auto say = reply.find("say"); say != reply.end() && say->is_string()) out.say = *say;
  if (auto risky = reply.find("risky"); risky != reply.end() && risky->is_boolean()) {
    out.risky = *risky;
  }
  auto actions = reply.find("actions");
  if (actions != reply.end() && actions->is_array() && !actions->empty()) {
    for (const json& a : *actions) {
      if (out.actions.size() == kMaxAgentActions) break;
      out.actions.push_back(a);
    }
  } else if (auto one = reply.find("action"); one != reply.end() && one->is_object()) {
    out.actions.push_back(*one);
  }
  return out;
}

std::string action_type(const json& action) { return action_text(action, "type").value_or("done"); }

std::optional<std::string> action_text(const json& action, std::string_view key) {
  if (!action.is_object()) return std::nullopt;
  auto it = action.find(key);
  if (it == action.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool is_pointer_type(std::string_view type) {
  return type == "click" || type == "double_click" || type == "right_click" || type == "scroll";
}

std::optional<Rect> action_box(const json& action) {
  if (!action.is_object()) return std::nullopt;
  auto it = action.find("box");
  if (it == action.end() || !it->is_array() || it->size() != 4) return std::nullopt;
  for (const json& v : *it) {
    if (!v.is_number()) return std::nullopt;
  }
  Rect box{(*it)[0].get<double>(), (*it)[1].get<double>(), (*it)[2].get<double>(),
           (*it)[3].get<double>()};
  if (!(box.w > 1) || !(box.h > 1)) return std::nullopt;
  return box;
}

std::int64_t scroll_notches(const json& action) {
  std::int64_t notches = kDefaultNotches;
  if (action.is_object()) {
    auto it = action.find("amount");
    if (it != action.end() && it->is_number_integer()) {
      if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) notches = static_cast<std::int64_t>(u);
      } else {
        notches = it->get<std::int64_t>();
      }
    }
  }
  return std::clamp(notches, -kMaxNotches, kMaxNotches);
}

}  // namespace mentovo
