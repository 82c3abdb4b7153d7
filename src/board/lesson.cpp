#include "board/lesson.hpp"

#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"
#include "brain/prompt_builders.hpp"
#include "util/bounded_json.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr int kAttempts = 2;

bool size_within(const json& list, std::size_t low, std::size_t high) {
  return list.is_array() && list.size() >= low && list.size() <= high;
}

// Only a whole, non-negative JSON number: 1.0, -1 and "1" are refused.
bool answer_fits(const json& question) {
  const auto options = question.find("options");
  if (options == question.end() || !size_within(*options, 2, 4)) return false;
  const auto answer = question.find("answer");
  if (answer == question.end()) return false;
  if (answer->is_number_unsigned()) return answer->get<std::uint64_t>() < options->size();
  if (answer->is_number_integer()) {
    const auto n = answer->get<std::int64_t>();
    return n >= 0 && static_cast<std::uint64_t>(n) < options->size();
  }
  return false;
}

bool quiz_fits(const json& lesson) {
  const auto quiz = lesson.find("quiz");
  if (quiz == lesson.end() || !size_within(*quiz, 3, 8)) return false;
  for (const json& question : *quiz) {
    if (!question.is_object() || !answer_fits(question)) return false;
  }
  return true;
}

std::size_t card_count(const json& lesson) {
  const auto cards = lesson.find("cards");
  return cards != lesson.end() && cards->is_array() ? cards->size() : 0;
}

}  // namespace

nlohmann::ordered_json lesson_request_body(const LessonRequest& request) {
  using nlohmann::ordered_json;
  ordered_json body;
  body["model"] = "deepseek-flash";
  body["max_tokens"] = 7000;
  body["response_format"] = {{"type", "json_object"}};
  body["messages"] = ordered_json::array(
      {ordered_json{{"role", "system"}, {"content", lesson_system_prompt()}},
       ordered_json{
           {"role", "user"},
           {"content", lesson_level_text(request.topic, request.level, request.covered)}}});
  return body;
}

std::optional<json> lesson_content(const std::string& body) {
  json reply = parse_outside_json(body);
  std::string text = "{}";
  if (!reply.is_discarded()) {
    const json::json_pointer at("/choices/0/message/content");
    if (reply.contains(at) && reply[at].is_string()) text = reply[at].get<std::string>();
  }
  json parsed = parse_outside_json(text);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<std::string> lesson_shape_problem(const json& lesson) {
  if (!lesson.is_object()) return "0 cards, quiz ok false";
  const bool quiz_ok = quiz_fits(lesson);
  const std::size_t cards = card_count(lesson);
  if (quiz_ok && cards >= 3 && cards <= 16) return std::nullopt;
  return std::to_string(cards) + " cards, quiz ok " + (quiz_ok ? "true" : "false");
}

Result<json> fetch_lesson(ServerClient& server, const LessonRequest& request) {
  ServerCall call;
  call.path = std::string(paths::kLesson);
  call.credential = Credential::kApiKey;
  call.timeout = timeouts::kLesson;
  call.json_body =
      lesson_request_body(request).dump(-1, ' ', false, json::error_handler_t::replace);
  std::string reason;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    MENTOVO_TRY(reply, call_server(server, call));
    if (reply->status != 200) {
      return fail(server_error_message(static_cast<std::uint16_t>(reply->status), reply->body));
    }
    auto lesson = lesson_content(reply->body);
    if (!lesson) return fail("The lesson came back unreadable. Try again.");
    auto problem = lesson_shape_problem(*lesson);
    if (!problem) return std::move(*lesson);
    reason = std::move(*problem);
  }
  return fail("The lesson could not be prepared (" + reason + "). Try again.");
}

}  // namespace mentovo
