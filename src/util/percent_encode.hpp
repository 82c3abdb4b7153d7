#pragma once
// Percent-encoding for a URL path segment or query value: every byte other
// than A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).

#include <string>
#include <string_view>

namespace mentovo {

std::string percent_encode(std::string_view text);

}  // namespace mentovo
