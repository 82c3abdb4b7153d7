/*
 * Carries connector messages as HTTP posts. exchange and notify both go through post, which adds
 * the configured header and the last session id and stores a new one from the answer. Event stream
 * bytes are scanned while they arrive, so exchange can stop at its reply; other answers are parsed
 * as one JSON body at the end. The session id and the tools-changed flag are plain members, so
 * calls on one transport must not overlap.
 */
#include "mcp/http_transport.hpp"

#include "ai/http_client.hpp"
#include "ai/mcp_http_post.hpp"
#include "mcp/connector_check.hpp"
#include "mcp/mcp_framing.hpp"
#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class HttpTransport final : public McpTransport {
 public:
  HttpTransport(std::shared_ptr<HttpClient> client, std::string url,
                std::optional<std::pair<std::string, std::string>> header,
                std::chrono::milliseconds timeout)
      : client_(std::move(client)),
        url_(std::move(url)),
        header_(std::move(header)),
        timeout_(timeout) {}

  Result<json> exchange(const json& request, std::uint64_t id) override {
    ReplyScanner scanner(id, ReplyScanner::Framing::event_stream);
    bool found = false;
    // Returning false ends the reading: once the reply is in, or once a line has grown past the
    // cap.
    auto result = post(request, [&](std::string_view bytes) {
      found = scanner.feed(bytes).has_value();
      return !found && !scanner.overflowed();
    });
    if (auto* failure = std::get_if<McpHttpFailure>(&result)) {
      if (!failure->delivered) return fail("Connector unreachable: " + failure->message);
      return fail(failure->message);
    }
    auto& answer = std::get<McpHttpAnswer>(result);
    // The scanner lives for one exchange, so its notice is added to the member. This comes before
    // the status check, so a notice that arrived with an error status is kept.
    tools_changed_ = tools_changed_ || scanner.tools_changed();
    if (answer.status < 200 || answer.status > 299) {
      return fail("Connector error " + std::to_string(answer.status));
    }
    if (answer.content_type.find("event-stream") != std::string::npos) {
      // If the reply was found while streaming, feed returns the stored one and ignores this byte.
      // Otherwise the line feed completes a last line still waiting in the framer.
      auto reply = scanner.feed("\n");  // a last line without its line feed
      if (!reply) return fail("No reply from the connector.");
      return std::move(*reply);
    }
    json reply = parse_outside_json(answer.body);
    if (reply.is_discarded()) return fail("The connector's answer is not JSON.");
    return reply;
  }

  void notify(const json& message) override {
    // A notification has no answer; a failing connector shows on the next call.
    (void)post(message, [](std::string_view) { return false; });
  }

  // Each message is a post of its own, so one failure does not rule out that the next succeeds.
  bool alive() const override { return true; }

  bool take_tools_changed() override { return std::exchange(tools_changed_, false); }

 private:
  std::variant<McpHttpAnswer, McpHttpFailure> post(
      const json& message, const std::function<bool(std::string_view)>& on_events) {
    McpHttpPost p;
    p.url = url_;
    p.header = header_;
    p.session_id = session_id_;
    // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw.
    p.body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    p.timeout = timeout_;
    auto result = mcp_http_post(*client_, p, on_events);
    // An answer without a session id leaves the earlier one in use.
    if (auto* answer = std::get_if<McpHttpAnswer>(&result); answer && answer->session_id) {
      session_id_ = answer->session_id;
    }
    return result;
  }

  std::shared_ptr<HttpClient> client_;
  std::string url_;
  std::optional<std::pair<std::string, std::string>> header_;
  std::optional<std::string> session_id_;
  std::chrono::milliseconds timeout_;
  bool tools_changed_ = false;
};

}  // namespace

std::unique_ptr<McpTransport> make_http_transport(std::shared_ptr<HttpClient> client,
                                                  const McpServer& server,
                                                  std::chrono::milliseconds timeout) {
  auto header = split_header_line(utf8::trim(server.header));
  return std::make_unique<HttpTransport>(std::move(client), utf8::trim(server.url),
                                         header ? *header : std::nullopt, timeout);
}

}  // namespace mentovo
