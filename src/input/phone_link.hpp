#pragma once
// Pairing a phone and carrying the WebRTC signalling of the phone remote and
// the phone camera through the maker's server.

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class ServerClient;

// {"code", "minutes", "url"}: code and minutes as the server gave them (null
// when missing); url always built from the configured base.
Result<nlohmann::json> phone_pair(ServerClient& server);

// The signalling actions the pages may send; anything else is refused
// before a request is made.
bool is_phone_rtc_action(std::string_view action);

// Posts the body unchanged and returns the server's reply unchanged.
Result<nlohmann::json> phone_rtc(ServerClient& server, const nlohmann::json& body,
                                 std::chrono::milliseconds timeout);

}  // namespace mentovo
