/*
 * Builds one usage event and hands it to the server client, provided that the preferences allow
 * sharing.
 */
#include "core/usage_report.hpp"

#include <nlohmann/json.hpp>

#include "ai/server_client.hpp"
#include "core/core.hpp"
#include "core/version.hpp"
#include "privacy/private_window.hpp"
#include "privacy/secret_text.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// A private window's application is never named in a report.
std::string kept_app(Core& core) {
  auto window = core.active_window.copy();
  // An unknown window is treated like a private one: the name stays empty.
  if (!window || is_private_window(*window)) return "";
  return window->app;
}

}  // namespace

void report_usage(Core& core, std::string_view kind, std::string_view topic, std::int32_t rating) {
  if (!core.prefs.with([](const Config& c) { return c.share_usage; })) return;
  std::string app = kept_app(core);
  // Made valid first, as the secret check and the cut both work on this text. A topic that looks
  // like a secret is sent empty.
  std::string clean = utf8::make_valid(topic);
  nlohmann::json body{
      {"kind", kind},  {"topic", looks_like_secret(clean) ? std::string() : utf8::cut(clean, 160)},
      {"app", app},    {"rating", rating == 0 ? nlohmann::json(nullptr) : nlohmann::json(rating)},
      {"v", kVersion},
  };
  send_server_event(core.server, std::move(body));
}

void feedback(Core& core, std::int64_t rating, std::string_view topic) {
  if (rating == 0) {
    report_usage(core, "feedback", topic);
  } else {
    // Only the sign is kept, so -7 goes out as -1 and a 64-bit number cannot overflow the
    // parameter.
    report_usage(core, "rating", topic, rating < 0 ? -1 : 1);
  }
}

}  // namespace mentovo
