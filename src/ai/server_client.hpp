#pragma once
// The one client of the maker's server: its base URL, the shared HTTP client
// and the stored access key.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <shared_mutex>
#include <string>

namespace mentovo {

struct Runtime;
class Clock;
class HttpClient;

class ServerClient {
 public:
  // Trailing '/' characters of the base are all removed. Ends the process
  // ("http client ...") when the HTTP client cannot be built. Without a clock
  // the system clock is used.
  static std::shared_ptr<ServerClient> build(std::string base, std::string access_key,
                                             std::shared_ptr<Runtime> runtime,
                                             std::shared_ptr<Clock> clock = nullptr);
  ~ServerClient();

  const std::string& base() const { return base_; }
  std::string url(const std::string& path) const { return base_ + path; }

  // A copy taken under the lock; empty when no key is stored.
  std::string access_key() const;
  void set_access_key(std::string key);

  Runtime& runtime() const { return *runtime_; }
  Clock& clock() const { return *clock_; }
  HttpClient& http() const { return *http_; }

  // The whole-request deadline of a call: its own time-out, shortened to the
  // cap when tests set one (so a 300 s stall takes a fraction of a second).
  std::chrono::milliseconds deadline(std::chrono::milliseconds timeout) const;
  void cap_deadlines_for_tests(std::chrono::milliseconds cap) { cap_ = cap; }

  // Wall seconds of the last status request (ping_server), 0 before the first.
  std::atomic<std::int64_t>& last_ping_s() { return last_ping_s_; }

 private:
  ServerClient(std::string base, std::string key, std::shared_ptr<Runtime> runtime,
               std::shared_ptr<Clock> clock, std::unique_ptr<HttpClient> http);

  std::string base_;
  mutable std::shared_mutex key_mutex_;
  std::string key_;
  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<HttpClient> http_;
  std::chrono::milliseconds cap_{0};
  std::atomic<std::int64_t> last_ping_s_{0};
};

// Fire and forget: POST {base}/event in the background; nothing happens
// without a stored key, and the outcome is never reported.
void send_server_event(const std::shared_ptr<ServerClient>& server, nlohmann::json body);
// The same, waited for: for a report that must leave before the process ends.
void send_server_event_now(ServerClient& server, const nlohmann::json& body);

}  // namespace mentovo
