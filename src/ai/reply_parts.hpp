#pragma once
// Cutting a finished reply of the assistant into its visible text and its
// structured decision.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

// The text between the first "<say>" and the first "</say>", trimmed; empty
// when the tags are missing or out of order.
std::string say_text(std::string_view reply);

// The JSON between the first "<json>" and the last "</json>" (or the whole
// reply, or everything after an unclosed "<json>").
std::optional<nlohmann::json> json_part(std::string_view reply);

}  // namespace mentovo
