#include "util/text_filters.hpp"

#include <string>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

bool is_control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool is_ascii_alnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

template <typename Keep>
std::string keep(std::string_view text, std::size_t limit, Keep keeps) {
  std::u32string out;
  for (char32_t c : utf8::decode(text)) {
    if (out.size() >= limit) break;
    if (keeps(c)) out.push_back(c);
  }
  return utf8::encode(out);
}

}  // namespace

std::string keep_printable(std::string_view text, std::size_t limit) {
  return keep(text, limit, [](char32_t c) { return !is_control(c); });
}

std::string keep_printable_lines(std::string_view text, std::size_t limit) {
  return keep(text, limit, [](char32_t c) { return c == '\n' || !is_control(c); });
}

std::string keep_ascii_alnum(std::string_view text, std::size_t limit) {
  return keep(text, limit, is_ascii_alnum);
}

std::string keep_date_chars(std::string_view text, std::size_t limit) {
  return keep(text, limit, [](char32_t c) { return (c >= '0' && c <= '9') || c == '-'; });
}

std::string creation_name_filter(std::string_view text) {
  std::u32string chars = utf8::decode(text);
  for (char32_t& c : chars) {
    if (!utf8::is_alphanumeric(c) && !is_one_of(c, U" -_()")) c = U' ';
  }
  return utf8::encode(chars);
}

std::string export_name_filter(std::string_view text, std::size_t limit) {
  return keep(text, limit,
              [](char32_t c) { return utf8::is_alphanumeric(c) || is_one_of(c, U" -_.()"); });
}

std::string export_folder_filter(std::string_view text, std::size_t limit) {
  return keep(text, limit, [](char32_t c) { return is_ascii_alnum(c) || c == U' '; });
}

}  // namespace mentovo
