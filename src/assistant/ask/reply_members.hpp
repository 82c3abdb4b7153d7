#pragma once
// Reading members of a reply's JSON where any member may be missing or of
// the wrong type.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace mentovo {

// The member, or null when the value is not an object or lacks the key.
const nlohmann::json* reply_member(const nlohmann::json& value, const char* key);
// The member when it is a string.
std::optional<std::string> reply_string(const nlohmann::json& value, const char* key);
// A copy of the member, JSON null when missing.
nlohmann::json reply_member_or_null(const nlohmann::json& value, const char* key);

}  // namespace mentovo
