/*
 * Supplies the default wait, which ignores both arguments and returns at once.
 */
#include "platform/desktop_windows.hpp"

namespace mentovo {

std::optional<DesktopStir> DesktopWindows::wait_for_stir(std::chrono::milliseconds,
                                                         std::stop_token) {
  return std::nullopt;
}

}  // namespace mentovo
