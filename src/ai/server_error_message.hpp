#pragma once
// The user text for a server reply whose status is not 200.

#include <cstdint>
#include <string>
#include <string_view>

namespace mentovo {

std::string server_error_message(std::uint16_t status, std::string_view body);

}  // namespace mentovo
