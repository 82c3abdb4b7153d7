#include <nlohmann/json.hpp>

#include "ai/server_call.hpp"
#include "ai/server_client.hpp"
#include "ai/server_paths.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {

void send_server_event(const std::shared_ptr<ServerClient>& server, nlohmann::json body) {
  if (server->access_key().empty()) return;
  ServerCall call;
  call.path = std::string(paths::kEvent);
  call.timeout = timeouts::kEvent;
  call.json_body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  server->runtime().tasks.post(
      [server, call = std::move(call)] { (void)call_server(*server, call); });
}

}  // namespace mentovo
