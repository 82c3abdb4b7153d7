/*
 * Sends one POST and sorts its answer while it streams in. mcp_http_post builds the request, gives
 * the client an McpSink, then picks between the sink's answer and a failure. The sink needs the
 * head before the body, because on_data decides by the status and content type that on_head
 * stored.
 */
#include "ai/mcp_http_post.hpp"

#include <algorithm>

#include "ai/http_client.hpp"

namespace mentovo {
namespace {

// 8 MiB. Event streams are passed on without being counted against it.
constexpr std::size_t kMaxPlainBody = 8u << 20;
constexpr const char* kProtocolVersion = "2025-06-18";

bool printable_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 32 && u <= 126) || c == '\t';
  });
}

// Ignores ASCII case only. The size check comes first because std::equal would otherwise read past
// a shorter b.
bool same_name(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

class McpSink final : public HttpBodySink {
 public:
  explicit McpSink(const std::function<bool(std::string_view)>& on_event_bytes)
      : on_event_bytes_(on_event_bytes) {}

  void on_header(std::string_view name, std::string_view value) override {
    if (!same_name(name, "mcp-session-id")) return;
    // A value with a control character other than tab, or with a non-ASCII byte, is dropped and
    // session_id stays as it was.
    if (printable_ascii(value)) answer.session_id = std::string(value);
  }
  void on_head(long status, const std::string& content_type) override {
    answer.status = status;
    answer.content_type = content_type;
  }
  bool on_data(std::string_view bytes) override {
    // Outside 2xx the body is not read, yet stopped is set, so the caller gets an answer with the
    // status and an empty body instead of a failure.
    if (answer.status < 200 || answer.status > 299) return stop();
    if (answer.content_type.find("event-stream") != std::string::npos) {
      return on_event_bytes_(bytes) || stop();
    }
    // Unlike stop(), this leaves stopped false, so mcp_http_post does not take the cut for a
    // wanted end.
    if (answer.body.size() + bytes.size() > kMaxPlainBody) {
      why = "the connector's answer is too large";
      return false;
    }
    answer.body.append(bytes);
    return true;
  }

  McpHttpAnswer answer;

 private:
  bool stop() {
    answer.stopped = true;
    return false;
  }
  const std::function<bool(std::string_view)>& on_event_bytes_;
};

}  // namespace

std::variant<McpHttpAnswer, McpHttpFailure> mcp_http_post(
    HttpClient& client, const McpHttpPost& post,
    const std::function<bool(std::string_view)>& on_event_bytes) {
  HttpRequest request;
  request.method = "POST";
  request.url = post.url;
  request.timeout = post.timeout;
  request.body = post.body;
  request.headers = {"content-type: application/json",
                     "accept: application/json, text/event-stream",
                     std::string("mcp-protocol-version: ") + kProtocolVersion};
  if (post.session_id) request.headers.push_back("mcp-session-id: " + *post.session_id);
  if (post.header) request.headers.push_back(post.header->first + ": " + post.header->second);
  McpSink sink(on_event_bytes);
  HttpOutcome outcome = client.perform(request, sink);
  // A read the sink ended on purpose counts as success, even if the client does not report it as
  // complete.
  if (outcome.kind == HttpOutcome::kComplete || sink.answer.stopped) return std::move(sink.answer);
  return McpHttpFailure{outcome.kind != HttpOutcome::kNoHead, outcome.error};
}

}  // namespace mentovo
