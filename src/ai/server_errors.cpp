/*
 * Chooses the user text for a failed server call. refused_call_message looks for a top-level
 * "error" string first and otherwise hands over to server_error_message, which uses the body's
 * message for certain statuses and a fixed text for the rest. Text taken from a body passes
 * through shown_server_text before it is returned.
 */
#include "ai/server_errors.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// For a status not listed here the body's message is ignored, so a 500 gets the general text even
// when it explains itself.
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
  auto value = parse_outside_json(body);
  if (value.is_discarded()) return std::nullopt;
  static const nlohmann::json::json_pointer pointer("/error/message");
  // A nested message that is not a string ends the search: {"error":{"message":5},"message":"x"}
  // gives nothing, not "x".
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

bool hidden_in_shown_text(char32_t c) {
  if (c == '\n' || c == '\t') return false;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // The Arabic letter mark and the two direction marks, then the embeddings and overrides, then
  // the isolates.
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The code point starting at `at` of valid UTF-8 text, and its length.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // The lead byte gives the length, and the mask keeps its payload bits. U+200E is E2 80 8E:
  // length 3, mask 0x0F, so c starts at 2, becomes 0x80 and then 0x200E. Nothing checks the
  // bounds, so the text must be valid UTF-8.
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return c;
}

}  // namespace

std::string not_valid_reply_text(std::string_view why) {
  return "The server's reply is not valid JSON (" + std::string(why) + ").";
}

std::string shown_server_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      if (!hidden_in_shown_text(static_cast<unsigned char>(text[at]))) shown.push_back(text[at]);
      ++at;
      continue;
    }
    // A run of non-ASCII bytes holds whole characters (or broken ones).
    std::size_t end = at;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    // Repaired before decoding, because decode_at trusts the lead byte for the length. Stopping at
    // an ASCII byte never splits a character, since all bytes of a multi-byte one are 0x80 or
    // above.
    const std::string run = utf8::make_valid(text.substr(at, end - at));
    for (std::size_t i = 0, length = 0; i < run.size(); i += length) {
      if (!hidden_in_shown_text(decode_at(run, i, length))) shown.append(run, i, length);
    }
    at = end;
  }
  return shown;
}

std::string server_error_message(std::uint16_t status, std::string_view body) {
  if (shows_server_message(status)) {
    if (auto message = body_message(body)) return shown_server_text(*message);
  }
  // Reached for 429 only when the body held no usable message.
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
  auto value = parse_outside_json(body);
  // Also false for a body that did not parse, which then gets the text for its status.
  if (value.is_object()) {
    // An "error" that is an object is not used here, but server_error_message can still find the
    // "message" inside it.
    auto it = value.find("error");
    if (it != value.end() && it->is_string()) {
      return shown_server_text(it->get_ref<const std::string&>());
    }
  }
  return server_error_message(static_cast<std::uint16_t>(status), body);
}

}  // namespace mentovo
