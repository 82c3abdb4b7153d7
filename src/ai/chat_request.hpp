#pragma once
// The arguments of one model request.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

struct ChatRequest {
  std::string model;
  std::uint32_t max_tokens = 0;
  std::string system;
  nlohmann::json content;  // a string or an array of content blocks
  std::optional<std::string> effort;
  // Present means streaming; called on the calling thread once per text delta.
  std::function<void(std::string_view)> on_delta;
};

// The request body (keys sorted by the JSON library).
nlohmann::json chat_request_body(const ChatRequest& request);

}  // namespace mentovo
