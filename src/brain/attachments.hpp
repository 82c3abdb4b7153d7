#pragma once
// Files attached to a question, turned into content blocks of the model
// request.

#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace mentovo {

// For each accepted file, a text block naming it followed by its image or
// document block, or one text block with its text inlined. A file that breaks
// a rule (kind, size, count, a secret in its text) is left out silently.
std::vector<nlohmann::json> attachment_blocks(const std::vector<nlohmann::json>& files);

}  // namespace mentovo
