/*
 * Looks for a GPU render node and, when there is none, sets a variable that WebKit reads, unless
 * the user has set it already. The page check stands apart and goes by the file name alone.
 */
#include "platform/linux/drawing_policy.hpp"

#include <glib.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace mentovo {

bool gpu_drawing_available(const std::filesystem::path& dri, const char* always_software) {
  if (always_software != nullptr && std::string_view(always_software) != "0") return false;
  std::error_code ec;
  // With `ec`, a missing or unreadable folder throws nothing: the iterator becomes `end` and the
  // answer is false.
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

bool gpu_drawing_available() {
  static const bool available =
      gpu_drawing_available("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  return available;
}

bool page_needs_gl(std::string_view page) {
  // Without a '?' find gives npos and the whole text is kept, so "panel.html?x=1" and "panel.html"
  // compare alike.
  const std::string_view name = page.substr(0, page.find('?'));
  return name != "panel.html" && name != "overlay.html";
}

bool skip_dmabuf_renderer(bool gpu, const char* user_choice) {
  return !gpu && user_choice == nullptr;
}

void choose_web_renderer() {
  constexpr const char* kVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";
  if (skip_dmabuf_renderer(gpu_drawing_available(), std::getenv(kVariable))) {
    g_setenv(kVariable, "1", FALSE);
  }
}

}  // namespace mentovo
