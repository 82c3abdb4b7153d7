#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

// The server base URL from the MENTOVO_SERVER value: trimmed, trailing '/'
// removed, taken only when it begins with "https://"; else the default.
std::string choose_server_base(const std::optional<std::string>& env_value,
                               std::string_view built_in);

// The built-in default, a build setting.
std::string default_server_base();

}  // namespace mentovo
