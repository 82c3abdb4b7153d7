#pragma once

#include <string_view>

namespace mentovo {

// True when the text holds something shaped like an API key, an access token,
// a private-key block or a payment-card number. Linear in the length of the
// text.
bool looks_like_secret(std::string_view text);

}  // namespace mentovo
