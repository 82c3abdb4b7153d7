#pragma once
// Which server the program talks to, and the key it shows that server.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class SecretStore;
class ServerClient;

// The server base URL from the MENTOVO_SERVER value: trimmed, trailing '/'
// removed, taken only when it begins with "https://"; else the default.
std::string choose_server_base(const std::optional<std::string>& env_value,
                               std::string_view built_in);

// The built-in default, a build setting.
std::string default_server_base();

inline constexpr const char* kAccessKeySecret = "access-key";

// MENTOVO_ACCESS_KEY's value, taken out of the environment (and wiped from
// the block the process started with) so that no child process (web views,
// xdg-open, launched apps, connectors) inherits or reads the key. Empty when
// unset. Called once, before anything starts a child.
std::string take_access_key_from_environment();

// The access key: `given` (the environment's, at start) wins, for this run
// only: it is for sessions without a keyring, and storing it would replace a
// key kept there (`make run` hands over the stand-in server's key this way).
// Else the stored one. Empty when none is known.
std::string load_access_key(SecretStore& secrets, const std::string& given);

// The server client's key; when it has none, the keyring is asked again, so
// that a key stored by `mentovo --set-access-key` while the program runs is
// taken up. Empty when there is still none. Blocks on the keyring: never on
// the main thread.
std::string refresh_access_key(ServerClient& server, SecretStore& secrets);

// `mentovo --set-access-key`: the key read from `input` (one line; blanks
// around it dropped) stored in the keyring. The failure is the text shown to
// the user: no key given, one that cannot be a key, or no keyring to keep it.
Status store_access_key(SecretStore& secrets, std::string_view input);

inline constexpr std::string_view kAccessKeyStoredText =
    "The access key is stored in the keyring; Mentovo uses it from its next question on.";

}  // namespace mentovo
