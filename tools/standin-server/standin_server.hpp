#pragma once
// The local https stand-in for the maker's server, on 127.0.0.1. Tests run it
// in-process on port 0; `mentovo-standin` runs it as a program.

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace mentovo::standin {

struct Options {
  int port = 0;  // 0 picks a free port
  std::filesystem::path state_dir{};
  std::optional<nlohmann::json> script{};
  // When given, calls that need a credential must present the key kept in
  // this file (made on first start); else any key will do.
  std::optional<std::filesystem::path> key_file{};
};

class Server {
 public:
  // Makes or reuses the certificates, binds and starts serving on a thread of
  // its own. Throws std::runtime_error when it cannot.
  static std::unique_ptr<Server> start(const Options& options);
  ~Server();

  int port() const;
  const std::filesystem::path& ca_path() const;
  std::string base_url() const;

  // Replaces the script (rules answer first; the development replies after).
  void set_script(const nlohmann::json& script);
  // Every request recorded so far, as written to requests.jsonl.
  std::vector<nlohmann::json> requests() const;
  void clear_requests();

  // Ends stalls and delays at once and stops serving.
  void stop();
  // Blocks until the server stops.
  void wait();

 private:
  struct Impl;
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mentovo::standin
