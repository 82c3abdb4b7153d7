#pragma once
// Replies drawn rather than said: a scene on the whiteboard or the screen,
// an episode of chapters, or a detailed 3D model built by the server.

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "assistant/ask/reply_dispatch.hpp"
#include "assistant/ask_services.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kModelIncomplete =
    "The model came back incomplete. The parts that arrived are shown; ask again for the full "
    "model.";

// Tells later questions that the last answer was drawn: appended to the
// newest pair of the history.
void note_drawing_in_history(Core& core, const nlohmann::json& reply);

// Hands the reply's scene to the pages (or to the episode player or the 3D
// model job) and ends with done unless another job reports the end.
void draw_reply(const std::shared_ptr<Core>& core, const AskServices& services,
                const ReplyContext& context, const nlohmann::json& reply);

}  // namespace mentovo
