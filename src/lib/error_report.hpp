#pragma once
// Crash and error reports to the maker: only while sharing usage is allowed,
// at most 20 a run, with secret-looking words taken out.

#include <atomic>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace mentovo {

class Core;

// The words of the text (split at Unicode white space) that do not look
// like secrets, joined with single blanks.
std::string strip_secret_words(std::string_view text);

class ErrorReporter {
 public:
  static constexpr std::uint32_t kLimit = 20;

  explicit ErrorReporter(std::function<void(nlohmann::json)> send) : send_(std::move(send)) {}

  // A report dropped as empty still counts towards the limit; with sharing
  // off nothing is counted.
  void report(bool sharing, std::string_view kind, std::string_view app, std::string_view note);

 private:
  std::function<void(nlohmann::json)> send_;
  std::atomic<std::uint32_t> count_{0};
};

// The process-wide reporter, posting through the server client.
void send_error_report(Core& core, std::string_view kind, std::string_view app,
                       std::string_view note);

}  // namespace mentovo
