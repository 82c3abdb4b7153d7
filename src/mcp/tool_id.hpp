#pragma once
// The part of a connector tool's id after the dot: what the model names,
// the card shows and a permission is stored under.

#include <string>
#include <string_view>

namespace mentovo {

inline constexpr std::size_t kToolIdNameMax = 64;

// The name itself when it is at most 64 of A-Z, a-z, 0-9, '_', '-' and '.'.
// Any other name keeps only those characters, at most 27 from its start and
// 27 from its end, joined by '~' and a hash of the whole name: no plain name
// holds a '~', and names that differ only where they were cut still differ.
std::string tool_id_name(std::string_view name);

}  // namespace mentovo
