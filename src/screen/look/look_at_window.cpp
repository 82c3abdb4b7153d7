#include "screen/look/look_at_window.hpp"

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "platform/run_blocking.hpp"
#include "screen/look/capture.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/uia_worker.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMaxElements = 700;

}  // namespace

Result<WindowLook> look_at_window(Core& core, const ScreenServices& screen,
                                  const WindowInfo& window, std::uint32_t max_width) {
  // A minimised window is not captured from its old place: whatever covers
  // that area now was never checked for privacy.
  std::optional<Rect> fresh = window_frame_rect(*screen.desktop.windows, window.handle);
  if (!fresh || fresh->w < 20) return fail(kMinimisedText);
  const Rect rect = *fresh;

  emit_mood(core, "looking");

  // The element list takes longer, so it is asked first. A failed list is
  // an empty one.
  WindowInfo target = window;
  target.rect = rect;
  auto list_receiver = start_blocking(core.app.runtime->blocking, [uia = screen.uia, target] {
    return uia ? uia->list_elements(target, kMaxElements) : std::vector<UiElement>{};
  });
  auto shot_receiver =
      capture_in_background(*core.app.runtime, screen.desktop, rect, max_width, window.handle);

  std::optional<Result<WindowShot>> shot = shot_receiver.wait();
  if (!shot) return fail("capture failed");
  if (!*shot) return fail(shot->error());
  WindowLook look{std::move(shot->value()), {}, rect};
  look.elements = list_receiver.wait().value_or(std::vector<UiElement>{});
  return look;
}

}  // namespace mentovo
