#include "ai/ping.hpp"

#include <cstdint>

#include "ai/server_call.hpp"
#include "ai/server_client.hpp"
#include "ai/server_paths.hpp"
#include "platform/clock.hpp"

namespace mentovo {
namespace {

constexpr std::int64_t kPingSpacingS = 20;

std::int64_t wall_seconds(const Clock& clock) {
  auto since_epoch = clock.wall_now().time_since_epoch();
  auto s = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return s < 0 ? 0 : s;
}

}  // namespace

void ping_server(ServerClient& server) {
  std::int64_t now = wall_seconds(server.clock());
  std::int64_t since = now - server.last_ping_s().load();
  if ((since < 0 ? 0 : since) < kPingSpacingS) return;
  server.last_ping_s().store(now);  // before sending, so a failed ping also holds off the next
  ServerCall call;
  call.method = "GET";
  call.path = std::string(paths::kStatus);
  call.credential = Credential::kNone;
  call.timeout = timeouts::kStatus;
  // Only warms the connection: a failure shows on the next real call.
  (void)call_server(server, call);
}

void warm_up(ServerClient& server) { ping_server(server); }

}  // namespace mentovo
