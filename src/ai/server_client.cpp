#include "ai/server_client.hpp"

#include <mutex>

namespace mentovo {

std::shared_ptr<ServerClient> ServerClient::build(std::string base, std::string access_key,
                                                  std::shared_ptr<Runtime> runtime) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return std::shared_ptr<ServerClient>(
      new ServerClient(std::move(base), std::move(access_key), std::move(runtime)));
}

ServerClient::ServerClient(std::string base, std::string key, std::shared_ptr<Runtime> runtime)
    : base_(std::move(base)), key_(std::move(key)), runtime_(std::move(runtime)) {}

std::string ServerClient::access_key() const {
  std::shared_lock<std::shared_mutex> g(key_mutex_);
  return key_;
}

void ServerClient::set_access_key(std::string key) {
  std::unique_lock<std::shared_mutex> g(key_mutex_);
  key_ = std::move(key);
}

}  // namespace mentovo
