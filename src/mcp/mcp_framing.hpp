#pragma once
// JSON-RPC 2.0 framing of the MCP transports: building requests, reading a
// reply's result or error, and picking the reply to one request out of a
// stream of lines (a child's output, one JSON message a line) or of an
// event stream's "data:" lines. What a connector writes is outside input:
// lines are capped and anything unreadable is skipped.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

inline constexpr std::size_t kMaxMcpLine = 8u << 20;

nlohmann::json rpc_request(std::uint64_t id, std::string_view method, const nlohmann::json& params);
nlohmann::json rpc_notification(std::string_view method);

// The reply's "result" (null when absent or when the reply is no object), or
// its error's message (else "Connector error"), at most 200 characters.
Result<nlohmann::json> rpc_result(const nlohmann::json& reply);

// Splits bytes into lines; a carriage return before the line feed is dropped.
class LineFramer {
 public:
  void feed(std::string_view bytes);
  // The next whole line, if one has arrived.
  std::optional<std::string> next();
  // A line grew past kMaxMcpLine before it ended.
  bool overflowed() const { return overflowed_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;  // no line feed in buffer_ before this
  bool overflowed_ = false;
  bool skipping_ = false;
};

// Watches one request's incoming messages for its reply.
class ReplyScanner {
 public:
  enum class Framing { lines, event_stream };
  ReplyScanner(std::uint64_t id, Framing framing) : id_(id), framing_(framing) {}

  // The reply, once it has arrived; bytes after it are not looked at.
  std::optional<nlohmann::json> feed(std::string_view bytes);
  // The same for one line already split off.
  std::optional<nlohmann::json> take_line(std::string_view line);
  bool overflowed() const { return framer_.overflowed(); }
  // The server said its tool list changed (notifications/tools/list_changed).
  bool tools_changed() const { return tools_changed_; }

 private:
  std::uint64_t id_;
  Framing framing_;
  LineFramer framer_;
  std::optional<nlohmann::json> reply_;
  bool tools_changed_ = false;
};

}  // namespace mentovo
