/*
 * Builds the JSON body of a crash or error report and hands it to the server client. Both senders
 * go through counted_report, which reads the sharing setting anew for each report, so a change
 * applies from the next one. They differ only in whether the post is waited for.
 */
#include "lib/error_report.hpp"

#include <nlohmann/json.hpp>

#include "ai/server_client.hpp"
#include "core/core.hpp"
#include "core/version.hpp"
#include "privacy/secret_text.hpp"
#include "util/utf8.hpp"

namespace mentovo {

std::string strip_secret_words(std::string_view text) {
  std::string out;
  for (const auto& word : utf8::split_words(text)) {
    if (looks_like_secret(word)) continue;
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::optional<nlohmann::json> ErrorReporter::report(bool sharing, std::string_view kind,
                                                    std::string_view app, std::string_view note) {
  if (!sharing) return std::nullopt;
  // fetch_add returns the count before this call, so 0 to 19 pass and the 21st call is the first
  // refused. Being atomic, it gives callers on different threads different numbers.
  if (count_.fetch_add(1) >= kLimit) return std::nullopt;
  // Secret-looking words go before the cut: cutting first could leave part of a secret that no
  // longer looks like one.
  std::string cleaned = utf8::cut(strip_secret_words(utf8::make_valid(note)), 400);
  if (cleaned.empty()) return std::nullopt;
  // Kinds other than "crash" are sent as "error".
  return nlohmann::json{{"kind", kind == "crash" ? "crash" : "error"},
                        {"app", utf8::cut(utf8::make_valid(app), 20)},
                        {"note", cleaned},
                        {"v", kVersion}};
}

namespace {

std::optional<nlohmann::json> counted_report(Core& core, ErrorReporter& reporter,
                                             std::string_view kind, std::string_view app,
                                             std::string_view note) {
  bool sharing = core.prefs.with([](const Config& c) { return c.share_usage; });
  return reporter.report(sharing, kind, app, note);
}

}  // namespace

void send_error_report(Core& core, ErrorReporter& reporter, std::string_view kind,
                       std::string_view app, std::string_view note) {
  if (auto body = counted_report(core, reporter, kind, app, note)) {
    send_server_event(core.server, std::move(*body));
  }
}

void send_error_report_now(Core& core, ErrorReporter& reporter, std::string_view kind,
                           std::string_view app, std::string_view note) {
  if (auto body = counted_report(core, reporter, kind, app, note)) {
    send_server_event_now(*core.server, *body);
  }
}

}  // namespace mentovo
