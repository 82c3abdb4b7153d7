#pragma once

#include <cstdint>
#include <string_view>

#include "ai/say_extractor.hpp"

namespace mentovo {

class Core;

// One streamed piece of a question's reply: it always goes through the
// extractor, and its new visible text is sent as "say_delta" only while the
// question is the newest.
void emit_say_delta(Core& core, SayExtractor& extractor, std::uint64_t request,
                    std::string_view piece);

}  // namespace mentovo
