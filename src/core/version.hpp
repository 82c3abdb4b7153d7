#pragma once

namespace mentovo {

inline constexpr const char* kVersion = "1.9.13";

}  // namespace mentovo
