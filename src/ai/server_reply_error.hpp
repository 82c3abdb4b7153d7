#pragma once
// The message for a refused call whose server may explain itself with a
// top-level string "error" (memory, 3D model and the media calls).

#include <string>
#include <string_view>

namespace mentovo {

std::string refused_call_message(long status, std::string_view body);

}  // namespace mentovo
