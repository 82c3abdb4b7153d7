/*
 * Picks the message for a refused call: the server's own "error" string if it sent one, otherwise
 * whatever server_error_message makes of status and body.
 */
#include "ai/server_reply_error.hpp"

#include <nlohmann/json.hpp>

#include "ai/server_error_message.hpp"

namespace mentovo {

std::string refused_call_message(long status, std::string_view body) {
  // Exceptions are off: a broken or empty body gives a discarded value, which is not an object and
  // takes the fallback.
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_object()) {
    auto it = value.find("error");
    if (it != value.end() && it->is_string()) return it->get<std::string>();
  }
  return server_error_message(static_cast<std::uint16_t>(status), body);
}

}  // namespace mentovo
