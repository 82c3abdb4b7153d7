#pragma once
// The user texts for a server call that failed: unreachable, dropped, or
// answered with a status other than 200. {} takes the HTTP client's
// one-line description of the failure.

#include <cstdint>
#include <string>
#include <string_view>

namespace mentovo {

inline constexpr std::string_view kNoAccessKeyText =
    "Mentovo has no access key yet, so it can't reach its server.";

// Why a body was no longer read, given to connection_dropped_text.
inline constexpr std::string_view kReplyTooLarge = "the reply is too large";

std::string cant_reach_text(std::string_view why);                 // most calls
std::string cant_reach_check_internet_text(std::string_view why);  // the chat call
std::string connection_dropped_text(std::string_view why);

// For a reply that arrived whole but cannot be read: not JSON, or not the
// event stream that was asked for.
std::string not_valid_reply_text(std::string_view why);

// A text the server chose, fit to show: without C0 and C1 controls (line
// feeds and tabs stay) and without bidirectional formatting characters,
// which could make it read as something else.
std::string shown_server_text(std::string_view text);

// For a reply whose status is not 200.
std::string server_error_message(std::uint16_t status, std::string_view body);

// For a refused call whose server may explain itself with a top-level
// string "error" (memory, 3D model and the media calls).
std::string refused_call_message(long status, std::string_view body);

}  // namespace mentovo
