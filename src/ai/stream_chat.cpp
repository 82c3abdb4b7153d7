/*
 * Sends one chat request and returns the reply text, or a message fit for the user. When on_delta
 * is set, the body asks for a stream and ChatStreamSink feeds it to an SseReader, passing each
 * delta on while collecting the full text; otherwise a BufferSink holds the whole JSON reply for
 * whole_reply_text(). Both ways build the call with chat_call() and judge the outcome in the same
 * order: no head, then a status other than 200, then trouble with the body. That order lets the
 * most telling cause reach the user.
 */
#include "ai/stream_chat.hpp"

#include <nlohmann/json.hpp>

#include "ai/json_from_reply.hpp"
#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"
#include "ai/sse_reader.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// Streams the body into the reader when the status is 200; otherwise keeps
// it as text for the error message.
class ChatStreamSink final : public HttpBodySink, private SseReader::Listener {
 public:
  // The callback is held by reference, so the request it comes from must outlive the sink, as it
  // does in streamed().
  explicit ChatStreamSink(const std::function<void(std::string_view)>& on_delta)
      : on_delta_(on_delta) {}

  void on_head(long status, const std::string& content_type) override {
    // The buffer sink records status and content type for streams too; the accessors below read
    // them from there.
    error_.on_head(status, content_type);
  }

  bool on_data(std::string_view bytes) override {
    // A refusal is collected as plain text even if it is labelled as an event stream, so that its
    // body can explain the error.
    if (error_.reply.status != 200) {
      bool ok = error_.on_data(bytes);
      if (!ok) why = error_.why;
      return ok;
    }
    // A sign-in page or a whole JSON reply holds no events: nothing to read.
    if (!event_stream()) return false;
    auto step = reader_.feed(bytes, *this);
    if (step == SseReader::Step::kGoOn) return true;
    if (step == SseReader::Step::kErrorEvent) error_event_ = true;
    why = reader_.stop_reason(step, "AI error");
    return false;
  }

  bool event_stream() const {
    return error_.reply.content_type.find("event-stream") != std::string::npos;
  }
  const std::string& content_type() const { return error_.reply.content_type; }
  long status() const { return error_.reply.status; }
  const std::string& error_body() const { return error_.reply.body; }
  bool error_event() const { return error_event_; }
  std::string& text() { return text_; }

 private:
  void on_text(std::string_view piece) override {
    // Stored before the callback runs, so the returned text holds exactly the pieces handed over,
    // in order.
    text_.append(piece);
    on_delta_(piece);
  }

  const std::function<void(std::string_view)>& on_delta_;
  SseReader reader_;
  BufferSink error_;
  std::string text_;
  bool error_event_ = false;
};

std::string not_a_stream_why(std::string_view content_type) {
  if (content_type.empty()) return "no event stream";
  // The content type comes from the server, so it is cut to 80 and passed through
  // shown_server_text before the user sees it.
  return shown_server_text(utf8::cut(content_type, 80)) + " instead of an event stream";
}

ServerCall chat_call(const ChatRequest& request) {
  ServerCall call;
  call.path = std::string(paths::kMessages);
  call.timeout = timeouts::kMessages;
  call.extra_headers = {"anthropic-version: 2023-06-01"};
  // With the replace handler, invalid UTF-8 in the request becomes U+FFFD; the default handler
  // would throw.
  call.json_body =
      chat_request_body(request).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return call;
}

Result<std::string> whole_reply_text(std::string_view body) {
  MENTOVO_TRY(value, parse_reply_json(body));
  // find() on a value that is not an object gives end() and does not throw, so it may run before
  // the is_object() test.
  if (auto stop = value->find("stop_reason");
      value->is_object() && stop != value->end() && stop->is_string() && *stop == "refusal") {
    return fail("I can't help with that one.");
  }
  std::string text;
  // Valid JSON of an unexpected shape counts as a reply without text, not as a failure.
  if (!value->is_object()) return text;
  auto content = value->find("content");
  if (content == value->end() || !content->is_array()) return text;
  for (const auto& block : *content) {
    if (!block.is_object()) continue;
    auto t = block.find("text");
    // Blocks are joined with no separator: "Hel" and "lo" give "Hello". Blocks without a string
    // "text" are passed over.
    if (t != block.end() && t->is_string()) text += t->get_ref<const std::string&>();
  }
  return text;
}

Result<std::string> streamed(ServerClient& server, const ChatRequest& request) {
  ChatStreamSink sink(request.on_delta);
  MENTOVO_TRY(outcome, exchange_with_server(server, chat_call(request), sink));
  if (outcome->kind == HttpOutcome::kNoHead) {
    return fail(cant_reach_check_internet_text(outcome->error));
  }
  if (sink.status() != 200) {
    // A body that broke off is not used for the message; the status alone has to do.
    std::string body = outcome->kind == HttpOutcome::kComplete ? sink.error_body() : std::string();
    return fail(server_error_message(static_cast<std::uint16_t>(sink.status()), body));
  }
  // The sink stops reading by itself for a wrong content type or an error event. Both are tested
  // before kBodyFailed, so that such a stop is not reported as a dropped connection.
  if (!sink.event_stream()) {
    return fail(not_valid_reply_text(not_a_stream_why(sink.content_type())));
  }
  if (sink.error_event()) return fail(sink.why);
  if (outcome->kind == HttpOutcome::kBodyFailed)
    return fail(connection_dropped_text(outcome->error));
  return std::move(sink.text());
}

Result<std::string> whole(ServerClient& server, const ChatRequest& request) {
  BufferSink sink;
  MENTOVO_TRY(outcome, exchange_with_server(server, chat_call(request), sink));
  if (outcome->kind == HttpOutcome::kNoHead) {
    return fail(cant_reach_check_internet_text(outcome->error));
  }
  if (sink.reply.status != 200) {
    std::string body = outcome->kind == HttpOutcome::kComplete ? sink.reply.body : std::string();
    return fail(server_error_message(static_cast<std::uint16_t>(sink.reply.status), body));
  }
  if (outcome->kind == HttpOutcome::kBodyFailed)
    return fail(connection_dropped_text(outcome->error));
  return whole_reply_text(sink.reply.body);
}

}  // namespace

nlohmann::json chat_request_body(const ChatRequest& request) {
  // The system prompt goes out as a text block because cache_control belongs to a block, not to a
  // plain string. "stream" is true exactly when on_delta holds a callable.
  nlohmann::json body = {
      {"model", request.model},
      {"max_tokens", request.max_tokens},
      {"system", nlohmann::json::array({{{"type", "text"},
                                         {"text", request.system},
                                         {"cache_control", {{"type", "ephemeral"}}}}})},
      {"messages", nlohmann::json::array({{{"role", "user"}, {"content", request.content}}})},
      {"stream", static_cast<bool>(request.on_delta)},
  };
  // Without an effort the member is left out altogether, not sent as null.
  if (request.effort) body["output_config"] = {{"effort", *request.effort}};
  return body;
}

Result<std::string> stream_chat(ServerClient& server, const ChatRequest& request) {
  return request.on_delta ? streamed(server, request) : whole(server, request);
}

}  // namespace mentovo
