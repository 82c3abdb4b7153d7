#pragma once
// The one client of the maker's server: its base URL, the shared HTTP client
// and the stored access key.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <shared_mutex>
#include <string>

namespace mentovo {

struct Runtime;

class ServerClient {
 public:
  // Trailing '/' characters of the base are all removed.
  static std::shared_ptr<ServerClient> build(std::string base, std::string access_key,
                                             std::shared_ptr<Runtime> runtime);

  const std::string& base() const { return base_; }
  std::string url(const std::string& path) const { return base_ + path; }

  // A copy taken under the lock; empty when no key is stored.
  std::string access_key() const;
  void set_access_key(std::string key);

  Runtime& runtime() const { return *runtime_; }

 private:
  ServerClient(std::string base, std::string key, std::shared_ptr<Runtime> runtime);

  std::string base_;
  mutable std::shared_mutex key_mutex_;
  std::string key_;
  std::shared_ptr<Runtime> runtime_;
};

// Fire and forget: POST {base}/event in the background; nothing happens
// without a stored key, and the outcome is never reported.
void send_server_event(const std::shared_ptr<ServerClient>& server, nlohmann::json body);

}  // namespace mentovo
