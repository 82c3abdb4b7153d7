#pragma once
// A look at the user's window: its screenshot and its controls, read at the
// same time.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/geometry.hpp"
#include "screen/look/ui_element.hpp"
#include "screen/look/window_shot.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;
class UiaWorker;

inline constexpr const char* kMinimisedText = "That window is minimised. Open it and ask again.";

struct WindowLook {
  WindowShot shot;
  std::vector<UiElement> elements;
  Rect rect;  // the window rectangle that was captured
};

// What a look needs besides Core. A missing worker gives empty element lists.
struct ScreenServices {
  Desktop desktop;
  std::shared_ptr<UiaWorker> uia;
};

// Fails with kMinimisedText when the window is minimised now (it is never
// captured from where it used to be), else sends the mood "looking" and runs
// the capture and the element list in parallel on the blocking pool. A
// failed element list gives an empty one; a failed capture fails the look.
// Blocks the calling thread until both are done.
Result<WindowLook> look_at_window(Core& core, const ScreenServices& screen,
                                  const WindowInfo& window, std::uint32_t max_width);

}  // namespace mentovo
