#pragma once
// The key a paired phone proves it holds before the phone remote acts on
// anything it sends. The phone receives it only in the fragment of the
// pairing QR code, which browsers never send to a server, so the server
// that relays the signalling cannot stand in for the phone.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class SecretStore;

inline constexpr std::string_view kPhoneKeyName = "phone-remote-key";

// The stored key, made and stored on first use. Every phone paired from this
// computer learns the same key.
Result<std::string> phone_pairing_key(SecretStore& secrets);

// Lower-case hex HMAC-SHA256 of the challenge under the stored key's text;
// nothing when no phone was ever paired here.
std::optional<std::string> phone_proof(SecretStore& secrets, std::string_view challenge);

}  // namespace mentovo
