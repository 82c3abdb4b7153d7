#include "util/shown_text.hpp"

#include <glib.h>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool is_hidden_char(char32_t c) {
  return is_control(c) || g_unichar_type(static_cast<gunichar>(c)) == G_UNICODE_FORMAT;
}

std::string one_line_text(std::string_view text, std::size_t max_chars) {
  // Hidden characters take no room, but a text made mostly of them is not
  // read to its end.
  const std::u32string chars = utf8::decode(utf8::cut(text, 4 * max_chars + 64));
  std::u32string kept;
  bool blank = false;
  for (char32_t c : chars) {
    if (utf8::is_white_space(c) || is_control(c)) {
      blank = !kept.empty();
      continue;
    }
    if (is_hidden_char(c)) continue;
    if (kept.size() + (blank ? 2 : 1) > max_chars) break;
    if (blank) kept.push_back(U' ');
    blank = false;
    kept.push_back(c);
  }
  return utf8::encode(kept);
}

}  // namespace mentovo
