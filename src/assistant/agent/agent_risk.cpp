#include "assistant/agent/agent_risk.hpp"

#include <glib.h>

#include <string>
#include <vector>

namespace mentovo {
namespace {

std::vector<std::string_view> alnum_pieces(std::string_view name) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t pos = 0;
  const char* base = name.data();
  const char* end = base + name.size();
  while (pos < name.size()) {
    const char* here = base + pos;
    const char* next = g_utf8_find_next_char(here, end);
    std::size_t len = next ? static_cast<std::size_t>(next - here) : name.size() - pos;
    gunichar ch = g_utf8_get_char_validated(here, static_cast<gssize>(len));
    const bool keep =
        ch != static_cast<gunichar>(-1) && ch != static_cast<gunichar>(-2) && g_unichar_isalnum(ch);
    if (!keep) {
      if (pos > start) pieces.push_back(name.substr(start, pos - start));
      start = pos + len;
    }
    pos += len;
  }
  if (name.size() > start) pieces.push_back(name.substr(start));
  return pieces;
}

}  // namespace

bool risky_element_name(std::string_view name) {
  if (name.empty()) return false;
  const std::vector<std::string_view> pieces = alnum_pieces(name);
  for (std::string_view word : kRiskyWords) {
    if (name.starts_with(word)) return true;
    for (std::string_view piece : pieces) {
      if (piece == word) return true;
    }
  }
  return false;
}

}  // namespace mentovo
