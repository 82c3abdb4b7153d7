#pragma once

#include <cstdint>
#include <string>

namespace mentovo {

class Core;

inline constexpr const char* kSearchingStatus = "Searching the web…";

// Answers a question from a web search and reports through UI events; a
// result that arrives after a newer question started is dropped unseen.
void research_answer(Core& core, const std::string& question, const std::string& context,
                     std::uint64_t request);

}  // namespace mentovo
