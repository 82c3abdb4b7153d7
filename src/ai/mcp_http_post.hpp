#pragma once
// One HTTP exchange of an MCP connector (streamable HTTP transport): a POST
// of one JSON-RPC message, its answer read as it arrives.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "util/result.hpp"

namespace mentovo {

class HttpClient;

struct McpHttpPost {
  std::string url;
  // The connector's own header, already split and checked.
  std::optional<std::pair<std::string, std::string>> header;
  std::optional<std::string> session_id;
  std::string body;
  std::chrono::milliseconds timeout{40'000};
};

struct McpHttpAnswer {
  long status = 0;
  std::string content_type;
  // The "mcp-session-id" the endpoint sent, when it is printable ASCII.
  std::optional<std::string> session_id;
  // The body read; empty when on_body took it.
  std::string body;
  // on_body asked to stop: what it wanted has arrived.
  bool stopped = false;
};

// Sends the message. With 2xx answers, an event stream's bytes go to
// `on_event_bytes` as they arrive (false: stop reading), other bodies are
// kept whole. Fails with the client's description when nothing came back
// ("Connector unreachable: " is the caller's) or the body broke off.
struct McpHttpFailure {
  bool delivered = false;  // a response head had arrived
  std::string message;
};
std::variant<McpHttpAnswer, McpHttpFailure> mcp_http_post(
    HttpClient& client, const McpHttpPost& post,
    const std::function<bool(std::string_view)>& on_event_bytes);

}  // namespace mentovo
