/*
 * Looks up JSON members without throwing; the other two functions build on reply_member, so a
 * value that is not an object simply has no members.
 */
#include "assistant/ask/reply_members.hpp"

#include <nlohmann/json.hpp>

namespace mentovo {

using nlohmann::json;

// The pointer refers into value and must not outlive it.
const json* reply_member(const json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

std::optional<std::string> reply_string(const json& value, const char* key) {
  const json* v = reply_member(value, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

json reply_member_or_null(const json& value, const char* key) {
  const json* v = reply_member(value, key);
  return v ? *v : json(nullptr);
}

}  // namespace mentovo
