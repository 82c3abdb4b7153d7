#pragma once
// The key that names a connector everywhere: in config.json, the tool ids,
// the live connection map and the model's tool calls.

#include <cstddef>
#include <string>
#include <string_view>

namespace mentovo {

inline constexpr std::size_t kConnectorKeyMax = 32;

// The ASCII letters, digits, '-' and '_' of `name`, in order, at most `limit`.
std::string connector_slug(std::string_view name, std::size_t limit);

// connector_slug(name, 32), lower-cased.
std::string connector_key(std::string_view name);

}  // namespace mentovo
