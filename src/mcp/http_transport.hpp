#pragma once
// A remote connector reached over streamable HTTP: each message is one POST,
// answered with JSON or an event stream; the endpoint's session id is kept.

#include <chrono>
#include <memory>

#include "core/config.hpp"
#include "mcp/mcp_transport.hpp"

namespace mentovo {

class HttpClient;

// The server must have passed validate_connector.
std::unique_ptr<McpTransport> make_http_transport(std::shared_ptr<HttpClient> client,
                                                  const McpServer& server,
                                                  std::chrono::milliseconds timeout);

}  // namespace mentovo
