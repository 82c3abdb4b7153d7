#pragma once
// The part of a question that looks at the screen: the user's window when
// it may be seen, else the whole screen, else nothing.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "assistant/ask_services.hpp"
#include "assistant/screen_look.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kLookingStatus = "Looking at your screen…";

struct ScreenStep {
  std::vector<nlohmann::json> blocks;  // content blocks after the attachments
  bool screen_variant = false;         // only after a successful window look
  std::optional<ScreenLook> look;
  std::optional<std::string> circle_hint;
};

struct ScreenStepInput {
  std::optional<ActiveWindow> window;  // known only while the screen may be seen
  bool see_screen = false;
  bool has_attachments = false;
  std::string question;
  std::string history;  // history_text of the recent pairs
  std::uint64_t request = 0;
};

// A look that fails or a private window never fails the question: it is
// then answered from the text alone.
ScreenStep screen_step(Core& core, const AskServices& services, const ScreenStepInput& in);

nlohmann::json image_block(const std::string& jpeg_base64);
nlohmann::json text_block(const std::string& text);

}  // namespace mentovo
