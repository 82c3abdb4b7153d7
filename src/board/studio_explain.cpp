#include "board/studio_explain.hpp"

#include <string_view>

#include "ai/json_from_reply.hpp"
#include "ai/model_names.hpp"
#include "ai/stream_chat.hpp"
#include "brain/image_size.hpp"
#include "brain/memory_lines.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "core/usage_report.hpp"
#include "util/text_filters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::string_view kJpegPrefix = "data:image/jpeg;base64,";
constexpr std::string_view kPngPrefix = "data:image/png;base64,";
constexpr std::size_t kExplainBase64Chars = 2'800'000;
constexpr std::size_t kHandwritingBase64Chars = 2'500'000;
constexpr std::size_t kQuestionChars = 600;
constexpr std::size_t kSayFallbackChars = 600;
constexpr std::size_t kSteps = 16;
constexpr std::size_t kReadingChars = 400;
// A picture whose header cannot be read is described at this size.
constexpr ImageSize kUnknownSize{1000, 700};

json image_block(std::string_view media_type, std::string_view data) {
  return {{"type", "image"},
          {"source", {{"type", "base64"}, {"media_type", media_type}, {"data", data}}}};
}

json text_block(std::string text) { return {{"type", "text"}, {"text", std::move(text)}}; }

json steps_of(const json& reply) {
  auto steps = reply.find("steps");
  if (steps == reply.end() || !steps->is_array()) return json::array();
  json out = json::array();
  for (const json& step : *steps) {
    if (out.size() == kSteps) break;
    out.push_back(step);
  }
  return out;
}

json model_name(const json& reply) {
  auto model = reply.find("model");
  if (model == reply.end() || !model->is_string()) return nullptr;
  const std::string name = model->get<std::string>();
  if (utf8::trim(name).empty()) return nullptr;
  return name;
}

ChatRequest explain_request(Core& core, std::string_view media_type, std::string_view data,
                            ImageSize size, const std::string& question) {
  ChatRequest request;
  request.model = kSmartModel;
  request.effort = "low";
  request.max_tokens = 5000;
  request.system = studio_system_prompt(memory_for_prompt(core));
  request.content =
      json::array({image_block(media_type, data),
                   text_block(explain_area_question(question, size.width, size.height))});
  return request;
}

ChatRequest handwriting_request(std::string_view data) {
  ChatRequest request;
  request.model = kQuickModel;
  request.max_tokens = 400;
  request.system = std::string(handwriting_text);
  request.content = json::array({image_block("image/png", data), text_block("Read this.")});
  return request;
}

}  // namespace

json studio_explanation(const json& reply) {
  if (!reply.is_object()) return studio_explanation(json::object());
  auto say = reply.find("say");
  auto title = reply.find("title");
  return {{"say", say != reply.end() && say->is_string() ? *say : json("")},
          {"title", title != reply.end() ? *title : json(nullptr)},
          {"steps", steps_of(reply)},
          {"model", model_name(reply)}};
}

json handwriting_reading(const std::string& reply_text) {
  auto reply = json_from_reply(reply_text);
  std::string text;
  bool is_text = false;
  if (reply && reply->is_object()) {
    auto given = reply->find("text");
    if (given != reply->end() && given->is_string()) {
      text = utf8::trim(keep_printable_lines(given->get<std::string>(), kReadingChars));
    }
    auto flag = reply->find("isText");
    is_text = flag != reply->end() && flag->is_boolean() && flag->get<bool>();
  }
  return {{"isText", is_text && !text.empty()}, {"text", text}};
}

Result<json> studio_explain(Core& core, const std::string& image, const std::string& question) {
  std::string_view prefix;
  std::string_view media_type;
  if (image.starts_with(kJpegPrefix)) {
    prefix = kJpegPrefix;
    media_type = "image/jpeg";
  } else if (image.starts_with(kPngPrefix)) {
    prefix = kPngPrefix;
    media_type = "image/png";
  } else {
    return fail("That picture couldn't be read.");
  }
  const std::string_view data = std::string_view(image).substr(prefix.size());
  if (data.size() > kExplainBase64Chars)
    return fail("That area is too big. Select a smaller part.");
  const ImageSize size = image_size_from_header(data).value_or(kUnknownSize);
  report_usage(core, "studio", "explain");
  const std::string asked = utf8::cut(utf8::trim(question), kQuestionChars);
  MENTOVO_TRY(text,
              stream_chat(*core.server, explain_request(core, media_type, data, size, asked)));
  auto reply = json_from_reply(*text);
  if (!reply || !reply->is_object()) {
    return studio_explanation({{"say", utf8::cut(*text, kSayFallbackChars)}});
  }
  return studio_explanation(*reply);
}

Result<json> read_handwriting(Core& core, const std::string& image) {
  if (image.size() <= 21 || !image.starts_with(kPngPrefix)) return fail("Not a picture.");
  const std::string_view data = std::string_view(image).substr(kPngPrefix.size());
  if (data.size() > kHandwritingBase64Chars) {
    return fail("That writing is too big to read at once.");
  }
  MENTOVO_TRY(text, stream_chat(*core.server, handwriting_request(data)));
  return handwriting_reading(*text);
}

}  // namespace mentovo
