#pragma once
// Scripted replies: a list of rules read from JSON, the first matching rule
// answers. A rule:
//   {"path": "/memory" (or a prefix ending in "*"), "method": "POST",
//    "match": {"body_contains": "...", "headers": {"x-qev-notes": "1"}},
//    "times": 1,
//    "reply": {"status": 200, "headers": {...}, "content_type": "...",
//              "body": "text" | "json": value,
//              "chunks": ["text" or {"hex": "c3a9"}, ...],
//              "sse_deltas": ["Hel", "lo"], "sse_error": "message",
//              "delay_ms": 0, "chunk_delay_ms": 0, "stall_ms": 0, "cut": false}}
// The script is an array of rules or {"rules": [...]}.

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "reply.hpp"
#include "request_record.hpp"

namespace mentovo::standin {

class Script {
 public:
  // Throws std::invalid_argument on a malformed script.
  void load(const nlohmann::json& script);
  std::optional<Reply> answer(const Request& request);

 private:
  struct Rule {
    nlohmann::json spec;
    int uses_left = -1;  // -1: unlimited
  };
  static bool matches(const nlohmann::json& spec, const Request& request);

  std::mutex mutex_;
  std::vector<Rule> rules_;
};

Reply reply_from_spec(const nlohmann::json& reply);

}  // namespace mentovo::standin
