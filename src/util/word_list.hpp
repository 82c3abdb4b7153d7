#pragma once
// Fixed word lists matched as plain substrings, with no word boundaries.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace mentovo {

template <std::size_t N>
using WordList = std::array<std::string_view, N>;

template <std::size_t N>
bool contains_any(std::string_view text, const WordList<N>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

}  // namespace mentovo
