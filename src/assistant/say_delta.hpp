#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "ai/say_extractor.hpp"

namespace mentovo {

class Core;

// The delta callback of a question's stream: every piece goes through the
// extractor, and its new visible text is sent as "say_delta" only while the
// question is the newest. Core and the extractor must outlive the stream.
std::function<void(std::string_view)> say_delta_sender(Core& core, SayExtractor& extractor,
                                                       std::uint64_t request);

}  // namespace mentovo
