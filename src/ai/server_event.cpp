#include <nlohmann/json.hpp>

#include "ai/http_post.hpp"
#include "ai/server_client.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {

void send_server_event(const std::shared_ptr<ServerClient>& server, nlohmann::json body) {
  std::string key = server->access_key();
  if (key.empty()) return;
  server->runtime().tasks.post([server, key = std::move(key), body = body.dump()] {
    (void)http_post(server->url("/event"),
                    {"content-type: application/json", "x-api-key: " + key}, body,
                    std::chrono::seconds(8));
  });
}

}  // namespace mentovo
