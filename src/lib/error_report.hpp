#pragma once
// Crash and error reports to the maker: only while sharing usage is allowed,
// at most 20 a run, with secret-looking words taken out.

#include <atomic>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

class Core;

// The words of the text (split at Unicode white space) that do not look
// like secrets, joined with single blanks.
std::string strip_secret_words(std::string_view text);

// The reports of one run, counted towards the limit.
class ErrorReporter {
 public:
  static constexpr std::uint32_t kLimit = 20;

  // The body to send for one report; none when nothing goes out. A report
  // dropped as empty still counts towards the limit; with sharing off
  // nothing is counted.
  std::optional<nlohmann::json> report(bool sharing, std::string_view kind, std::string_view app,
                                       std::string_view note);

 private:
  std::atomic<std::uint32_t> count_{0};
};

// Counts the report with the run's reporter and posts it through this
// Core's server client.
void send_error_report(Core& core, ErrorReporter& reporter, std::string_view kind,
                       std::string_view app, std::string_view note);
// The same, waited for: the process ends right after it.
void send_error_report_now(Core& core, ErrorReporter& reporter, std::string_view kind,
                           std::string_view app, std::string_view note);

}  // namespace mentovo
