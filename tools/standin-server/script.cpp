/*
 * Reads reply rules from JSON and picks the one that answers a request. load() checks and stores
 * the rules, and answer() walks them in order, using matches() to test each and reply_from_spec()
 * to build the result afresh from the stored JSON. The rule list and its use counters are shared
 * between request threads, so both methods take the mutex.
 */
#include "script.hpp"

#include <stdexcept>

namespace mentovo::standin {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument("script: bad hex digit");
}

std::string chunk_text(const nlohmann::json& chunk) {
  if (chunk.is_string()) return chunk.get<std::string>();
  if (chunk.is_object() && chunk.contains("hex")) {
    std::string hex = chunk.at("hex").get<std::string>();
    if (hex.size() % 2 != 0) throw std::invalid_argument("script: odd hex length");
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      // Two digits make one byte: "c3" is 12 * 16 + 3 = 195. Hex lets a script split a character
      // between chunks or send bytes that a JSON string cannot hold.
      out.push_back(static_cast<char>(hex_digit(hex[i]) * 16 + hex_digit(hex[i + 1])));
    }
    return out;
  }
  throw std::invalid_argument("script: a chunk is a string or {\"hex\": ...}");
}

bool path_matches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern == path;
}

}  // namespace

Reply reply_from_spec(const nlohmann::json& spec) {
  Reply r;
  r.status = spec.value("status", 200);
  if (spec.contains("json")) {
    r.body = spec.at("json").dump();
  } else {
    r.body = spec.value("body", std::string());
    // Plain text is the fallback for a raw body; the "json" branch keeps the default type of
    // Reply.
    if (!spec.contains("content_type") && !spec.contains("sse_deltas"))
      r.content_type = "text/plain";
  }
  if (spec.contains("chunks")) {
    for (const auto& c : spec.at("chunks")) r.chunks.push_back(chunk_text(c));
  }
  if (spec.contains("sse_deltas") || spec.contains("sse_error")) {
    auto deltas = spec.value("sse_deltas", std::vector<std::string>{});
    auto chunks = sse_chunks(deltas);
    if (spec.contains("sse_error")) {
      // The error takes the place of the stop events, so deltas "Hel" and "lo" give start, "Hel",
      // "lo", error, and the stream ends without message_stop.
      chunks.back() = sse_event(
          "error", {{"type", "error"},
                    {"error", {{"type", "overloaded_error"}, {"message", spec.at("sse_error")}}}});
    }
    // Event pieces go ahead of those from "chunks", so a script can append raw text after the
    // events.
    r.chunks.insert(r.chunks.begin(), chunks.begin(), chunks.end());
    r.content_type = "text/event-stream";
  }
  // Read last so that an explicit type wins over the ones chosen above.
  r.content_type = spec.value("content_type", r.content_type);
  if (spec.contains("headers")) {
    for (const auto& [name, value] : spec.at("headers").items()) {
      r.headers[name] = value.get<std::string>();
    }
  }
  r.delay_ms = spec.value("delay_ms", 0);
  r.chunk_delay_ms = spec.value("chunk_delay_ms", 0);
  r.stall_ms = spec.value("stall_ms", 0);
  r.cut = spec.value("cut", false);
  return r;
}

void Script::load(const nlohmann::json& script) {
  const nlohmann::json& list = script.is_object() ? script.at("rules") : script;
  if (!list.is_array()) throw std::invalid_argument("script: rules must be an array");
  // Rules are collected in a local list and swapped in at the end, so a script that throws leaves
  // the current rules in force.
  std::vector<Rule> rules;
  for (const auto& spec : list) {
    if (!spec.is_object() || !spec.contains("path") || !spec.contains("reply")) {
      throw std::invalid_argument("script: every rule needs \"path\" and \"reply\"");
    }
    (void)reply_from_spec(spec.at("reply"));  // reject a bad reply now, not at request time
    rules.push_back({spec, spec.value("times", -1)});
  }
  std::lock_guard<std::mutex> g(mutex_);
  rules_ = std::move(rules);
}

bool Script::matches(const nlohmann::json& spec, const Request& request) {
  if (!path_matches(spec.at("path").get<std::string>(), request.path)) return false;
  if (spec.contains("method") && spec.at("method").get<std::string>() != request.method)
    return false;
  if (!spec.contains("match")) return true;
  const auto& match = spec.at("match");
  if (match.contains("body_contains") &&
      request.body.find(match.at("body_contains").get<std::string>()) == std::string::npos) {
    return false;
  }
  if (match.contains("headers")) {
    // Names in the script must be in lower case, because the request's headers are stored that way
    // and the lookup is exact.
    for (const auto& [name, value] : match.at("headers").items()) {
      if (!request.has_header(name) || request.header(name) != value.get<std::string>())
        return false;
    }
  }
  return true;
}

std::optional<Reply> Script::answer(const Request& request) {
  // Held across the test and the decrement, so two requests at once cannot both take the last use
  // of a rule.
  std::lock_guard<std::mutex> g(mutex_);
  for (auto& rule : rules_) {
    // With "times": 1 the counter goes from 1 to 0 and the rule is passed over from then on,
    // letting a later rule for the same path answer. A negative counter is not decremented and
    // does not run out.
    if (rule.uses_left == 0 || !matches(rule.spec, request)) continue;
    if (rule.uses_left > 0) --rule.uses_left;
    return reply_from_spec(rule.spec.at("reply"));
  }
  return std::nullopt;
}

}  // namespace mentovo::standin
