#pragma once
// Replies of the stand-in server when no script rule answers: plain,
// clearly marked development answers on every path the program uses.

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "phone_desk.hpp"
#include "reply.hpp"
#include "request_record.hpp"

namespace mentovo::standin {

class DevReplies {
 public:
  // With a key, a call that needs a credential must present that one; without,
  // any key will do.
  explicit DevReplies(std::optional<std::string> access_key = std::nullopt)
      : access_key_(std::move(access_key)) {}

  Reply answer(const Request& request);
  // The update endpoint answers DIR/update.json when it exists (else 204)
  // and /updates/NAME serves the file DIR/NAME.
  void serve_updates_from(std::filesystem::path dir) { updates_dir_ = std::move(dir); }

 private:
  Reply memory(const nlohmann::json& body);
  Reply update_description() const;
  Reply update_file(const std::string& name) const;

  std::filesystem::path updates_dir_;

  bool has_credential(const Request& request, const std::string& kind) const;

  const std::optional<std::string> access_key_;
  std::mutex mutex_;
  nlohmann::json memory_items_ = nlohmann::json::array();
  std::string about_;
  int next_memory_id_ = 1;
  PhoneDesk phones_;
};

// Which credential a path takes: "x-api-key", "bearer", "either" or "none".
const char* credential_of(const std::string& method, const std::string& path);

}  // namespace mentovo::standin
