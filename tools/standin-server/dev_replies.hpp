#pragma once
// Replies of the stand-in server when no script rule answers: plain,
// clearly marked development answers on every path the program uses.

#include <mutex>
#include <nlohmann/json.hpp>

#include "reply.hpp"
#include "request_record.hpp"

namespace mentovo::standin {

class DevReplies {
 public:
  Reply answer(const Request& request);

 private:
  Reply memory(const nlohmann::json& body);

  std::mutex mutex_;
  nlohmann::json memory_items_ = nlohmann::json::array();
  std::string about_;
  int next_memory_id_ = 1;
};

// Which credential a path takes: "x-api-key", "bearer", "either" or "none".
const char* credential_of(const std::string& method, const std::string& path);

}  // namespace mentovo::standin
