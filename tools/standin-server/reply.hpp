#pragma once
// What the stand-in server sends back for one request.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace mentovo::standin {

struct Reply {
  int status = 200;
  std::string content_type = "application/json";
  std::map<std::string, std::string> headers;
  std::string body;
  // When not empty the body is sent chunked, piece by piece.
  std::vector<std::string> chunks;
  int delay_ms = 0;        // before the response head
  int chunk_delay_ms = 0;  // between chunks
  int stall_ms = 0;        // after the last chunk, before the body ends
  bool cut = false;        // the connection closes before the body is complete

  bool streamed() const { return !chunks.empty() || cut || stall_ms > 0; }
};

Reply json_reply(int status, const nlohmann::json& body);

// An event stream in the messages-API shape: a start event, one
// content_block_delta per piece, then the stop events (or an error event).
std::vector<std::string> sse_chunks(const std::vector<std::string>& deltas);
std::string sse_event(const std::string& type, const nlohmann::json& data);

}  // namespace mentovo::standin
