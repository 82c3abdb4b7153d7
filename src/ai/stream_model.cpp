/*
 * Asks the server for a 3D model and returns its JSON. ModelSink picks its road from the content
 * type: an event stream goes through an SseReader, its text being kept whole for the result and
 * also gathered into batches for on_batch, while any other reply is buffered as it is. After the
 * exchange, stream_model() sorts out failures, hands over the last batch and builds the result
 * from the streamed text or the plain body. on_batch is called from within the exchange, plus once
 * after it if text is still waiting.
 */
#include "ai/stream_model.hpp"

#include <nlohmann/json.hpp>

#include "ai/json_from_reply.hpp"
#include "ai/server_call.hpp"
#include "ai/server_client.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"
#include "ai/sse_reader.hpp"
#include "platform/clock.hpp"
#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// The test is "greater than", so a batch goes out once it holds 800 bytes.
constexpr std::size_t kBatchBytes = 799;
constexpr std::chrono::milliseconds kBatchTime{250};
constexpr std::string_view kCreateTag = "[create]";
constexpr const char* kModelFailed = "The 3D model could not be built.";

class ModelSink final : public HttpBodySink, private SseReader::Listener {
 public:
  // Both arguments are kept as references and must outlive the sink.
  ModelSink(Clock& clock, const std::function<void(std::string_view)>& on_batch)
      : clock_(clock), on_batch_(on_batch) {}

  void on_head(long status, const std::string& content_type) override {
    plain_.on_head(status, content_type);
    streaming_ = content_type.find("event-stream") != std::string::npos;
    // The quarter second for the first batch runs from the arrival of the head.
    last_flush_ = clock_.now();
  }

  bool on_data(std::string_view bytes) override {
    if (!streaming_) {
      bool ok = plain_.on_data(bytes);
      if (!ok) why = plain_.why;
      return ok;
    }
    auto step = reader_.feed(bytes, *this);
    if (step == SseReader::Step::kGoOn) return true;
    if (step == SseReader::Step::kErrorEvent) error_event_ = true;
    why = reader_.stop_reason(step, kModelFailed);
    return false;
  }

  // The batch is emptied even when no callback is set, so it cannot grow with the stream; text_
  // still keeps everything.
  void flush() {
    if (on_batch_) on_batch_(batch_);
    batch_.clear();
    last_flush_ = clock_.now();
  }

  bool streaming() const { return streaming_; }
  bool error_event() const { return error_event_; }
  const ServerReply& plain() const { return plain_.reply; }
  const std::string& text() const { return text_; }
  bool batch_waiting() const { return !batch_.empty(); }

 private:
  void on_text(std::string_view piece) override {
    text_.append(piece);
    batch_.append(piece);
    // The time is looked at only when a piece arrives. In a quiet stream a small batch waits for
    // the next piece or for the final flush.
    if (batch_.size() > kBatchBytes || clock_.now() - last_flush_ >= kBatchTime) flush();
  }

  Clock& clock_;
  const std::function<void(std::string_view)>& on_batch_;
  SseReader reader_;
  BufferSink plain_;
  bool streaming_ = false;
  bool error_event_ = false;
  std::string text_;
  std::string batch_;
  Clock::Instant last_flush_{};
};

nlohmann::json member_or_null(const nlohmann::json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(name);
  // Both branches must have the same type, hence the explicit null value; a found member is
  // copied.
  return it == value.end() ? nlohmann::json(nullptr) : *it;
}

nlohmann::json streamed_result(const std::string& text) {
  // If no JSON is found in the text, the result is still a success, with the four members null and
  // "raw" true.
  nlohmann::json found = json_from_reply(text).value_or(nlohmann::json::object());
  return {{"say", member_or_null(found, "say")},
          {"title", member_or_null(found, "title")},
          {"topic", member_or_null(found, "topic")},
          {"model", member_or_null(found, "model")},
          {"raw", true}};
}

}  // namespace

nlohmann::json model_request_body(const std::string& name, const std::string& text,
                                  const std::optional<std::string>& image) {
  // The tag is 8 characters long and must come first: "[create] a red car" gives create true and q
  // "a red car", while a space before the tag makes it ordinary text.
  bool create = text.size() > 7 && std::string_view(text).substr(0, 8) == kCreateTag;
  std::string q = create ? utf8::trim(std::string_view(text).substr(8)) : text;
  // The cuts come after the tag is removed, so the tag takes nothing from the 400 allowed for q.
  nlohmann::json body = {{"name", utf8::cut(name, 160)},
                         {"q", utf8::cut(q, 400)},
                         {"stream", true},
                         {"create", create}};
  if (image) body["image"] = *image;
  return body;
}

Result<nlohmann::json> stream_model(ServerClient& server, const std::string& name,
                                    const std::string& text,
                                    const std::optional<std::string>& image,
                                    const std::function<void(std::string_view)>& on_batch) {
  ServerCall call;
  call.path = std::string(paths::kModel);
  call.timeout = timeouts::kModel;
  call.json_body = model_request_body(name, text, image)
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  ModelSink sink(server.clock(), on_batch);
  MENTOVO_TRY(outcome, exchange_with_server(server, call, sink));
  if (outcome->kind == HttpOutcome::kNoHead) return fail(cant_reach_text(outcome->error));
  if (sink.streaming()) {
    // An error event stops the transfer from our side, so its message is tested before a broken
    // body is taken for a lost connection.
    if (sink.error_event()) return fail(sink.why);
    if (outcome->kind == HttpOutcome::kBodyFailed) {
      return fail(connection_dropped_text(outcome->error));
    }
    // Hands over the rest that reached neither limit. On the failure paths above, waiting text is
    // not delivered.
    if (sink.batch_waiting()) sink.flush();
    return streamed_result(sink.text());
  }
  const ServerReply& reply = sink.plain();
  // Only a 200 reply needs its whole body. With another status the refusal is reported even if the
  // body broke off, but then without using that body.
  if (outcome->kind == HttpOutcome::kBodyFailed && reply.status == 200) {
    return fail(connection_dropped_text(outcome->error));
  }
  std::string body = outcome->kind == HttpOutcome::kComplete ? reply.body : std::string();
  if (reply.status != 200) return fail(refused_call_message(reply.status, body));
  auto value = parse_outside_json(body);
  // A 200 reply that cannot be parsed gives an empty object, not a failure, so callers must expect
  // members to be absent.
  if (value.is_discarded()) return nlohmann::json::object();
  return value;
}

}  // namespace mentovo
