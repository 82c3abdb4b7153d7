#pragma once
// Which server the program talks to, and the key it shows that server.

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

class SecretStore;

// The server base URL from the MENTOVO_SERVER value: trimmed, trailing '/'
// removed, taken only when it begins with "https://"; else the default.
std::string choose_server_base(const std::optional<std::string>& env_value,
                               std::string_view built_in);

// The built-in default, a build setting.
std::string default_server_base();

inline constexpr const char* kAccessKeySecret = "access-key";

// The stored access key. MENTOVO_ACCESS_KEY, when set at start, wins and is
// stored for later runs. Empty when none is known.
std::string load_access_key(SecretStore& secrets);

}  // namespace mentovo
