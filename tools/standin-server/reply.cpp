/*
 * Builds the two kinds of body the server sends, JSON documents and event-stream text. sse_chunks
 * puts sse_event output into pieces that can be sent one by one.
 */
#include "reply.hpp"

namespace mentovo::standin {

Reply json_reply(int status, const nlohmann::json& body) {
  Reply r;
  r.status = status;
  // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
  // throw in the middle of a request.
  r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

std::string sse_event(const std::string& type, const nlohmann::json& data) {
  return "event: " + type +
         "\ndata: " + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
}

std::vector<std::string> sse_chunks(const std::vector<std::string>& deltas) {
  std::vector<std::string> out;
  // Both opening events share one piece and both closing events another, so {"Hel", "lo"} gives
  // four pieces and an empty list two. reply_from_spec relies on the last piece holding just the
  // stop events when it puts an error there.
  out.push_back(
      sse_event(
          "message_start",
          {{"type", "message_start"},
           {"message",
            {{"id", "msg_dev"}, {"role", "assistant"}, {"content", nlohmann::json::array()}}}}) +
      sse_event("content_block_start", {{"type", "content_block_start"},
                                        {"index", 0},
                                        {"content_block", {{"type", "text"}, {"text", ""}}}}));
  for (const auto& d : deltas) {
    out.push_back(
        sse_event("content_block_delta", {{"type", "content_block_delta"},
                                          {"index", 0},
                                          {"delta", {{"type", "text_delta"}, {"text", d}}}}));
  }
  out.push_back(sse_event("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}}) +
                sse_event("message_stop", {{"type", "message_stop"}}));
  return out;
}

}  // namespace mentovo::standin
