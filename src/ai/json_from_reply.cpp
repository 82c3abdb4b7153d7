#include "ai/json_from_reply.hpp"

#include <nlohmann/json.hpp>

#include "ai/server_errors.hpp"
#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMaxWhyChars = 160;

std::optional<nlohmann::json> parse_value(std::string_view text) {
  auto value = parse_outside_json(text);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<nlohmann::json> json_from_reply(std::string_view text) {
  if (auto whole = parse_value(utf8::trim(text))) return whole;
  auto first = text.find('{');
  auto last = text.rfind('}');
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
    return std::nullopt;
  }
  return parse_value(text.substr(first, last - first + 1));
}

Result<nlohmann::json> parse_reply_json(std::string_view body) {
  if (!json_depth_within(body)) {
    return fail(
        not_valid_reply_text("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"));
  }
  // Every kind of library failure counts, not only syntax: a number beyond a
  // double ("1e400") is an out-of-range error.
  try {
    return nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    // what() starts with the library's tag "[json.exception...] ", which
    // means nothing to a user; it may quote a number hundreds of digits long.
    std::string_view what = e.what();
    auto tag_end = what.find("] ");
    if (tag_end != std::string_view::npos) what.remove_prefix(tag_end + 2);
    return fail(not_valid_reply_text(utf8::cut(utf8::make_valid(what), kMaxWhyChars)));
  }
}

}  // namespace mentovo
