/*
 * Builds the shared server client and guards its access key. Readers copy the key under a shared
 * lock and set_access_key replaces it under an exclusive one, so a call never sees a half-written
 * key.
 */
#include "ai/server_client.hpp"

#include <mutex>

#include "ai/http_client.hpp"
#include "platform/clock.hpp"
#include "platform/crash.hpp"

namespace mentovo {

std::shared_ptr<ServerClient> ServerClient::build(std::string base, std::string access_key,
                                                  std::shared_ptr<Runtime> runtime,
                                                  std::shared_ptr<Clock> clock) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  auto http = HttpClient::create();
  if (!http) fatal("http client could not be built");
  if (!clock) clock = make_system_clock();
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<ServerClient>(new ServerClient(std::move(base), std::move(access_key),
                                                        std::move(runtime), std::move(clock),
                                                        std::move(http)));
}

ServerClient::ServerClient(std::string base, std::string key, std::shared_ptr<Runtime> runtime,
                           std::shared_ptr<Clock> clock, std::unique_ptr<HttpClient> http)
    : base_(std::move(base)),
      key_(std::move(key)),
      runtime_(std::move(runtime)),
      clock_(std::move(clock)),
      http_(std::move(http)) {}

// Defined here because the header only forward-declares HttpClient, and the unique_ptr needs the
// complete type to delete it.
ServerClient::~ServerClient() = default;

std::string ServerClient::access_key() const {
  std::shared_lock<std::shared_mutex> g(key_mutex_);
  return key_;
}

void ServerClient::set_access_key(std::string key) {
  std::unique_lock<std::shared_mutex> g(key_mutex_);
  key_ = std::move(key);
}

std::chrono::milliseconds ServerClient::deadline(std::chrono::milliseconds timeout) const {
  // A cap of 0 means none. A cap of 200 ms turns a 60 s time-out into 200 ms, while a cap of 90 s
  // leaves it at 60 s.
  if (cap_.count() > 0 && cap_ < timeout) return cap_;
  return timeout;
}

}  // namespace mentovo
