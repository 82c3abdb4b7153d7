#pragma once
// One level of a course: asked of the server's chat-completions relay,
// checked for a usable shape, and asked once more when it is not usable.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace mentovo {

class ServerClient;

struct LessonRequest {
  std::string topic;
  std::int64_t level = 1;
  std::vector<std::string> covered;  // card and lesson titles already taught
};

// The request body, its keys in the order the relay documents.
nlohmann::ordered_json lesson_request_body(const LessonRequest& request);

// The relay reply body's answer text as JSON ("{}" stands in for a missing
// text), or nothing when that text is not JSON.
std::optional<nlohmann::json> lesson_content(const std::string& body);

// Why a parsed lesson is not usable ("{n} cards, quiz ok {true|false}"), or
// nothing when it is.
std::optional<std::string> lesson_shape_problem(const nlohmann::json& lesson);

// The model's lesson object unchanged, or the user's error text.
Result<nlohmann::json> fetch_lesson(ServerClient& server, const LessonRequest& request);

}  // namespace mentovo
