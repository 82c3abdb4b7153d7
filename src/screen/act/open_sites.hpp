#pragma once
// Well-known sites that are asked for by name rather than by address.

#include <optional>
#include <string_view>

namespace mentovo {

// The home page of the first site whose name equals `lowered`, or equals
// the name followed by ".com".
std::optional<std::string_view> site_address(std::string_view lowered);

}  // namespace mentovo
