/*
 * Ends the whiteboard window: a close from outside waits for the studio save, then its callback,
 * which keeps core and services alive, clears two gesture flags and destroys the window.
 */
#include "lib/studio_window.hpp"

#include "core/core.hpp"
#include "lib/quit.hpp"
#include "lib/services.hpp"

namespace mentovo {

void end_studio_window(Core& core, const Services& services) {
  services.hands->board_gesture = false;
  services.hands->last_to_board = false;
  core.app.windows->destroy("studio");
}

void close_studio_window(const std::shared_ptr<Core>& core,
                         const std::shared_ptr<const Services>& services) {
  after_studio_saved(core, services->studio_save,
                     [core, services] { end_studio_window(*core, *services); });
}

}  // namespace mentovo
