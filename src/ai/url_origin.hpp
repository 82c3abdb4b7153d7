#pragma once
// The origin (scheme, host, port) of an address, parsed by libcurl rather
// than compared as text, so that look-alike hosts and user-info tricks such
// as "https://server@other.example/" are told apart.

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

// "https://host:port" with the host lower-cased and the port always given;
// absent for anything but a well-formed https address.
std::optional<std::string> https_origin(std::string_view url);

}  // namespace mentovo
