#include "input/phone_link.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "ai/server_call.hpp"
#include "ai/server_client.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"
#include "util/bounded_json.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::string_view kPairRefused = "Pairing is not available yet.";
constexpr std::string_view kRtcRefused = "The phone camera link isn't available yet.";

// A body that is not JSON counts as an empty object.
json reply_object(const std::string& body) {
  json value = parse_outside_json(body);
  return value.is_discarded() ? json::object() : value;
}

// The server's own "error" text when it gave one, else the fixed text.
std::string refusal(const json& reply, std::string_view fallback) {
  if (reply.is_object()) {
    auto it = reply.find("error");
    if (it != reply.end() && it->is_string()) {
      return shown_server_text(it->get_ref<const std::string&>());
    }
  }
  return std::string(fallback);
}

json field_or_null(const json& reply, const char* key) {
  if (!reply.is_object()) return nullptr;
  auto it = reply.find(key);
  return it == reply.end() ? json(nullptr) : *it;
}

}  // namespace

Result<json> phone_pair(ServerClient& server) {
  ServerCall call;
  call.path = std::string(paths::kPhonePair);
  call.timeout = timeouts::kPhonePair;
  call.json_body = json({{"action", "create"}}).dump();
  MENTOVO_TRY(reply, call_server(server, call));
  json body = reply_object(reply->body);
  if (reply->status != 200) return fail(refusal(body, kPairRefused));
  return json{{"code", field_or_null(body, "code")},
              {"minutes", field_or_null(body, "minutes")},
              {"url", server.url("/phone")}};
}

bool is_phone_rtc_action(std::string_view action) {
  static constexpr std::array<std::string_view, 6> kActions = {"poll",  "want",   "offer",
                                                               "clear", "forget", "devices"};
  for (auto a : kActions) {
    if (a == action) return true;
  }
  return false;
}

Result<json> phone_rtc(ServerClient& server, const json& body, std::chrono::milliseconds timeout) {
  const json* action = body.is_object() && body.contains("action") ? &body["action"] : nullptr;
  if (!action || !action->is_string() ||
      !is_phone_rtc_action(action->get_ref<const std::string&>())) {
    return fail("Unknown action.");
  }
  ServerCall call;
  call.path = std::string(paths::kPhoneRtc);
  call.timeout = timeout;
  call.json_body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  MENTOVO_TRY(reply, call_server(server, call));
  json answer = reply_object(reply->body);
  if (reply->status != 200) return fail(refusal(answer, kRtcRefused));
  return answer;
}

}  // namespace mentovo
