#pragma once
// The second half of a question: show and keep the answer, then act on the
// structured part of the reply.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "assistant/ask_services.hpp"
#include "assistant/screen_look.hpp"

namespace mentovo {

class Core;

struct ReplyContext {
  std::string reply;     // the whole reply text
  std::string said;      // the visible text already streamed
  std::string question;  // trimmed
  std::uint64_t request = 0;
  std::string model;
  std::optional<ScreenLook> look;
  std::optional<std::string> circle_hint;
};

// Runs right after the stream, while the question is still the newest.
void dispatch_reply(const std::shared_ptr<Core>& core, const AskServices& services,
                    const ReplyContext& context);

}  // namespace mentovo
