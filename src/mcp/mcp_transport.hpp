#pragma once
// How one connector's messages travel: a child's pipes or HTTP posts.

#include <cstdint>
#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace mentovo {

class McpTransport {
 public:
  virtual ~McpTransport() = default;
  // Sends one request and gives the reply that carries its id (the whole
  // reply object, not yet its result), or the user's message.
  virtual Result<nlohmann::json> exchange(const nlohmann::json& request, std::uint64_t id) = 0;
  // Sends a notification; what comes back is ignored.
  virtual void notify(const nlohmann::json& message) = 0;
  // False once it can never answer again (its program has ended).
  virtual bool alive() const = 0;
  // The server said its tool list changed since the last call.
  virtual bool take_tools_changed() = 0;
  // The connector program's process id; -1 for a remote connector.
  virtual std::int64_t pid() const { return -1; }
};

}  // namespace mentovo
