#pragma once
// The system texts of the document content requests.

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

// The system text for a document kind; absent for a kind we do not make.
std::optional<std::string> creation_system_text(std::string_view kind);

}  // namespace mentovo
