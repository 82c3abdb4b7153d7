#include "ai/server_errors.hpp"

#include <nlohmann/json.hpp>
#include <optional>

namespace mentovo {
namespace {

bool shows_server_message(std::uint16_t status) {
  switch (status) {
    case 401:
    case 402:
    case 403:
    case 429:
    case 501:
    case 503:
      return true;
    default:
      return false;
  }
}

// "/error/message" when that path exists (only a string counts); otherwise a
// top-level string "message".
std::optional<std::string> body_message(std::string_view body) {
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  static const nlohmann::json::json_pointer pointer("/error/message");
  if (value.contains(pointer)) {
    const auto& m = value.at(pointer);
    if (m.is_string()) return m.get<std::string>();
    return std::nullopt;
  }
  if (value.is_object()) {
    auto it = value.find("message");
    if (it != value.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

std::string server_error_message(std::uint16_t status, std::string_view body) {
  if (shows_server_message(status)) {
    if (auto message = body_message(body)) return *message;
  }
  if (status == 429) return "Mentovo is busy. Try again in a moment.";
  return "The AI service had a problem (" + std::to_string(status) + "). Please try again.";
}


std::string cant_reach_text(std::string_view why) {
  return "Can't reach Mentovo's server (" + std::string(why) + ").";
}

std::string cant_reach_check_internet_text(std::string_view why) {
  return "Can't reach Mentovo's server (" + std::string(why) + "). Check your internet.";
}

std::string connection_dropped_text(std::string_view why) {
  return "Connection dropped (" + std::string(why) + ").";
}


std::string refused_call_message(long status, std::string_view body) {
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_object()) {
    auto it = value.find("error");
    if (it != value.end() && it->is_string()) return it->get<std::string>();
  }
  return server_error_message(static_cast<std::uint16_t>(status), body);
}

}  // namespace mentovo
