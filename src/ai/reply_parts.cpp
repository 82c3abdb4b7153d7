/*
 * Finds the tags in a finished reply and cuts out the text between them, leaving the JSON parsing
 * to json_from_reply.
 */
#include "ai/reply_parts.hpp"

#include <nlohmann/json.hpp>

#include "ai/json_from_reply.hpp"
#include "util/utf8.hpp"

namespace mentovo {

std::string say_text(std::string_view reply) {
  auto open = reply.find("<say>");
  auto close = reply.find("</say>");
  if (open == std::string_view::npos || close == std::string_view::npos || open >= close) {
    return {};
  }
  // In "<say>Hi</say>" start is 5 and close is 7, which leaves "Hi".
  auto start = open + 5;
  if (start > close) return {};
  return utf8::trim(reply.substr(start, close - start));
}

std::optional<nlohmann::json> json_part(std::string_view reply) {
  constexpr std::string_view kOpen = "<json>";
  std::string_view text = reply;
  auto open = reply.find(kOpen);
  if (open != std::string_view::npos) {
    auto start = open + kOpen.size();
    // Searching from the end keeps a "</json>" inside a JSON string from cutting the value short.
    auto close = reply.rfind("</json>");
    if (close == std::string_view::npos) {
      text = reply.substr(start);
    } else if (close >= start) {
      text = reply.substr(start, close - start);
    }
  }
  return json_from_reply(text);
}

}  // namespace mentovo
