#include <nlohmann/json.hpp>

#include "ai/server_call.hpp"
#include "ai/server_client.hpp"
#include "ai/server_paths.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {

namespace {

ServerCall event_call(const nlohmann::json& body) {
  ServerCall call;
  call.path = std::string(paths::kEvent);
  call.timeout = timeouts::kEvent;
  call.json_body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return call;
}

}  // namespace

void send_server_event(const std::shared_ptr<ServerClient>& server, nlohmann::json body) {
  if (server->access_key().empty()) return;
  server->runtime().tasks.post(
      // Usage events are best effort: a lost one is not worth a retry or a word to the user.
      [server, call = event_call(body)] { (void)call_server(*server, call); });
}

void send_server_event_now(ServerClient& server, const nlohmann::json& body) {
  if (server.access_key().empty()) return;
  (void)call_server(server, event_call(body));  // best effort, as above
}

}  // namespace mentovo
