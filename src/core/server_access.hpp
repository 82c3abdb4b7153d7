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

// MENTOVO_ACCESS_KEY's value, taken out of the environment so that no child
// process (web views, xdg-open, launched apps) inherits the key. Empty when
// unset. Called once, before anything starts a child.
std::string take_access_key_from_environment();

// The access key: `given` (the environment's, at start) wins and is stored
// for later runs; else the stored one. Empty when none is known.
std::string load_access_key(SecretStore& secrets, const std::string& given);

}  // namespace mentovo
