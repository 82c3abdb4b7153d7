/*
 * Feeds a streamed piece to the extractor before any check, so its state stays complete even when
 * nothing is sent.
 */
#include "assistant/ask/say_delta.hpp"

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/emitters.hpp"

namespace mentovo {

void emit_say_delta(Core& core, SayExtractor& extractor, std::uint64_t request,
                    std::string_view piece) {
  std::string visible = extractor.push(piece);
  if (visible.empty() || !core.is_current(request)) return;
  emit_say_delta(core, visible);
}

}  // namespace mentovo
