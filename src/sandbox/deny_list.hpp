#pragma once
// Program text that Mentovo warns about and will not run. A warning for the
// user, not the isolation: the run itself is confined (see Isolation).

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

// The first listed fragment found in the lower-cased text, or none.
std::optional<std::string> find_denied_fragment(std::string_view text);

}  // namespace mentovo
