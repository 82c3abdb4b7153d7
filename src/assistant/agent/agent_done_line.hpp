#pragma once
// The "Done so far" lines: the only memory of earlier rounds the model gets.

#include <cstdint>
#include <string>
#include <string_view>

namespace mentovo {

// "3. click save — Saving your file"
std::string done_line(std::uint32_t round, std::string_view type, std::string_view what,
                      std::string_view say);
// "3. FAILED key: no keys"
std::string failed_line(std::uint32_t round, std::string_view type, std::string_view error);
// "3. opened https://youtube.com"
std::string opened_line(std::uint32_t round, std::string_view opened);
// "3. FAILED open: ..."
std::string failed_open_line(std::uint32_t round, std::string_view error);
// "3. waited"
std::string waited_line(std::uint32_t round);

}  // namespace mentovo
