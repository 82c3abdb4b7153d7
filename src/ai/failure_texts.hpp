#pragma once
// User texts shared by the server calls; {} takes the HTTP client's
// one-line description of the failure.

#include <string>
#include <string_view>

namespace mentovo {

inline constexpr std::string_view kNoAccessKeyText =
    "Mentovo has no access key yet, so it can't reach its server.";

std::string cant_reach_text(std::string_view why);                 // most calls
std::string cant_reach_check_internet_text(std::string_view why);  // the chat call
std::string connection_dropped_text(std::string_view why);

}  // namespace mentovo
