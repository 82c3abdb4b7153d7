/*
 * Turns a ServerCall into an HTTP request with the right credential and runs it through the shared
 * client. exchange_with_server streams into whatever sink it is given; call_server uses it with a
 * BufferSink and turns transport failures into user texts.
 */
#include "ai/server_call.hpp"

#include "ai/server_client.hpp"
#include "ai/server_errors.hpp"

namespace mentovo {
namespace {

std::string without(std::string text, const std::string& secret) {
  // An empty secret, as with Credential::kNone, would match at every position and the loop would
  // never end.
  if (secret.empty()) return text;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace

void BufferSink::on_head(long status, const std::string& content_type) {
  reply.status = status;
  reply.content_type = content_type;
}

bool BufferSink::on_data(std::string_view bytes) {
  // Checked before appending, so the body never grows past kLimit.
  if (reply.body.size() + bytes.size() > kLimit) {
    why = kReplyTooLarge;
    return false;
  }
  reply.body.append(bytes);
  return true;
}

Result<HttpOutcome> exchange_with_server(ServerClient& server, const ServerCall& call,
                                         HttpBodySink& sink) {
  std::string key;
  if (call.credential != Credential::kNone) {
    // The same copy goes into the header and into the masking below, so a set_access_key during
    // the call cannot make the two differ.
    key = server.access_key();
    if (key.empty()) return fail(std::string(kNoAccessKeyText));
  }
  HttpRequest request;
  request.method = call.method;
  request.url = server.url(call.path);
  request.timeout = server.deadline(call.timeout);
  request.headers = call.extra_headers;
  if (call.credential == Credential::kApiKey) request.headers.push_back("x-api-key: " + key);
  if (call.credential == Credential::kBearer) {
    request.headers.push_back("Authorization: Bearer " + key);
  }
  // A form wins over json_body. A method other than POST without a form sends neither a body nor a
  // content type.
  if (!call.form.empty()) {
    request.form = call.form;
  } else if (call.method == "POST") {
    request.headers.push_back("content-type: application/json");
    request.body = call.json_body;
  }
  HttpOutcome outcome = server.http().perform(request, sink);
  // Callers put this text into user messages, so the key is masked here first.
  outcome.error = without(std::move(outcome.error), key);
  return outcome;
}

Result<ServerReply> call_server(ServerClient& server, const ServerCall& call) {
  BufferSink sink;
  MENTOVO_TRY(outcome, exchange_with_server(server, call, sink));
  if (outcome->kind == HttpOutcome::kNoHead) return fail(cant_reach_text(outcome->error));
  if (outcome->kind == HttpOutcome::kBodyFailed) {
    // Any other status already tells the caller that the call was refused, so that reply is still
    // returned.
    if (sink.reply.status == 200) return fail(connection_dropped_text(outcome->error));
    sink.reply.body.clear();  // an unreadable error body counts as empty
  }
  return std::move(sink.reply);
}

}  // namespace mentovo
