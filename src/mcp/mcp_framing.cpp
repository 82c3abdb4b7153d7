/*
 * Builds JSON-RPC messages and finds the reply to one request in a stream of bytes. LineFramer
 * collects bytes and hands out whole lines; ReplyScanner feeds its own framer, or takes lines
 * split elsewhere through take_line, and keeps the first message whose id matches. rpc_result then
 * turns that reply into a result or an error.
 */
#include "mcp/mcp_framing.hpp"

#include <algorithm>

#include "util/bounded_json.hpp"
#include "util/shown_text.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxErrorChars = 200;

std::string_view trim_view(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only an unsigned number matches: for id 7, the string "7" is not a reply.
bool id_matches(const json& message, std::uint64_t id) {
  auto it = message.find("id");
  return it != message.end() && it->is_number_unsigned() && it->get<std::uint64_t>() == id;
}

}  // namespace

json rpc_request(std::uint64_t id, std::string_view method, const json& params) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

json rpc_notification(std::string_view method) {
  return json{{"jsonrpc", "2.0"}, {"method", method}};
}

Result<json> rpc_result(const json& reply) {
  if (!reply.is_object()) return json(nullptr);
  // An error member wins, even when a result stands beside it.
  if (auto error = reply.find("error"); error != reply.end()) {
    std::string message = "Connector error";
    if (error->is_object()) {
      auto m = error->find("message");
      if (m != error->end() && m->is_string()) message = m->get<std::string>();
    }
    return fail(one_line_text(message, kMaxErrorChars));
  }
  auto result = reply.find("result");
  return result == reply.end() ? json(nullptr) : *result;
}

void LineFramer::feed(std::string_view bytes) {
  if (skipping_) {
    // The rest of an overlong line is dropped with it.
    auto end = bytes.find('\n');
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    skipping_ = false;
  }
  // Used-up bytes are erased only when they fill at least half the buffer, so an erase never moves
  // more bytes than it frees. With 100 bytes, start_ 60 and scanned_ 80, 40 bytes remain, start_
  // is 0 and scanned_ 20.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    scanned_ = scanned_ > start_ ? scanned_ - start_ : 0;
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string> LineFramer::next() {
  for (;;) {
    // A long line arriving in small pieces is searched once, not once a piece.
    auto end = buffer_.find('\n', std::max(start_, scanned_));
    if (end == std::string::npos) {
      scanned_ = buffer_.size();
      // The unfinished line is already too long: its bytes are freed now, and skipping_ makes feed
      // discard the rest up to its line feed.
      if (buffer_.size() - start_ > kMaxMcpLine) {
        overflowed_ = skipping_ = true;
        buffer_.clear();
        start_ = scanned_ = 0;
      }
      return std::nullopt;
    }
    std::size_t len = end - start_;
    std::size_t from = start_;
    start_ = end + 1;
    // A line that is too long but already complete is dropped alone; the lines after it are still
    // returned.
    if (len > kMaxMcpLine) {
      overflowed_ = true;
      continue;
    }
    // For "ab\r\n", len goes from 3 to 2 and the line is "ab", while start_ is already past the
    // line feed.
    if (len > 0 && buffer_[from + len - 1] == '\r') --len;
    return buffer_.substr(from, len);
  }
}

std::optional<json> ReplyScanner::take_line(std::string_view line) {
  // Once found, the reply is given again on each call, and later lines are not read.
  if (reply_) return reply_;
  line = trim_view(line);
  if (framing_ == Framing::event_stream) {
    if (!line.starts_with("data:")) return std::nullopt;
    line = trim_view(line.substr(5));
  }
  if (line.empty() || line.front() != '{') return std::nullopt;
  json message = parse_outside_json(line);
  if (message.is_discarded() || !message.is_object()) return std::nullopt;
  if (id_matches(message, id_)) return reply_ = std::move(message);
  auto method = message.find("method");
  if (method != message.end() && *method == "notifications/tools/list_changed") {
    tools_changed_ = true;
  }
  return std::nullopt;
}

std::optional<json> ReplyScanner::feed(std::string_view bytes) {
  if (reply_) return reply_;
  framer_.feed(bytes);
  while (auto line = framer_.next()) {
    if (auto reply = take_line(*line)) return reply;
  }
  return std::nullopt;
}

}  // namespace mentovo
