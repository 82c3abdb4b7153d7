#include "util/utf8.hpp"

#include <glib.h>

#include <memory>

namespace mentovo::utf8 {

// GLib's g_unichar_isspace misses some White_Space members and includes none
// outside it; the property list is short, so spell it out.
bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

struct Cursor {
  std::string_view text;
  std::size_t pos = 0;
  bool done() const { return pos >= text.size(); }
  // Decodes the character at pos; returns its byte length.
  std::size_t next(gunichar* out) const {
    const char* p = text.data() + pos;
    gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(text.size() - pos));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      *out = 0xFFFD;
      return 1;
    }
    *out = c;
    return static_cast<std::size_t>(g_utf8_next_char(p) - p);
  }
};

}  // namespace

bool is_valid(std::string_view text) {
  return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

std::size_t length(std::string_view text) {
  std::size_t n = 0;
  for (Cursor c{text}; !c.done(); ++n) {
    gunichar ch;
    c.pos += c.next(&ch);
  }
  return n;
}

std::string cut(std::string_view text, std::size_t max_chars) {
  Cursor c{text};
  for (std::size_t n = 0; n < max_chars && !c.done(); ++n) {
    gunichar ch;
    c.pos += c.next(&ch);
  }
  return std::string(text.substr(0, c.pos));
}

std::string lower(std::string_view text) {
  std::string valid = make_valid(text);
  std::unique_ptr<gchar, decltype(&g_free)> low(
      g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size())), &g_free);
  return std::string(low.get());
}

std::string trim(std::string_view text) {
  std::size_t begin = 0, end = 0;
  bool seen = false;
  for (Cursor c{text}; !c.done();) {
    gunichar ch;
    std::size_t len = c.next(&ch);
    if (!is_white_space(ch)) {
      if (!seen) begin = c.pos;
      seen = true;
      end = c.pos + len;
    }
    c.pos += len;
  }
  return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  bool in_word = false;
  for (Cursor c{text}; !c.done();) {
    gunichar ch;
    std::size_t len = c.next(&ch);
    if (is_white_space(ch)) {
      if (in_word) words.emplace_back(text.substr(start, c.pos - start));
      in_word = false;
    } else if (!in_word) {
      start = c.pos;
      in_word = true;
    }
    c.pos += len;
  }
  if (in_word) words.emplace_back(text.substr(start));
  return words;
}

std::string make_valid(std::string_view text) {
  if (is_valid(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (Cursor c{text}; !c.done();) {
    gunichar ch;
    std::size_t len = c.next(&ch);
    if (ch == 0xFFFD && len == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(c.pos, len));
    }
    c.pos += len;
  }
  return out;
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (Cursor c{text}; !c.done();) {
    gunichar ch;
    c.pos += c.next(&ch);
    out.push_back(static_cast<char32_t>(ch));
  }
  return out;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t ch : chars) append(out, ch);
  return out;
}

void append(std::string& out, char32_t c) {
  char buf[6];
  const gint n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
  out.append(buf, static_cast<std::size_t>(n));
}

bool is_alphanumeric(char32_t c) {
  switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
      return true;
    default:
      return false;
  }
}

}  // namespace mentovo::utf8
