#include "screen/look/label_search.hpp"

#include <glib.h>

#include <algorithm>

#include "screen/look/element_list.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMinLabelBytes = 2;
constexpr std::size_t kMinPartialBytes = 3;
constexpr std::size_t kMaxExtraBytes = 25;

bool is_alnum_at(const std::string& text, std::size_t pos) {
  return g_unichar_isalnum(g_utf8_get_char(text.c_str() + pos));
}

// Byte offset of the character that starts before `end`.
std::size_t previous_char(const std::string& text, std::size_t end) {
  const char* start = text.c_str();
  return static_cast<std::size_t>(g_utf8_find_prev_char(start, start + end) - start);
}

std::string trim_non_alnum(const std::string& text) {
  std::size_t begin = 0;
  while (begin < text.size() && !is_alnum_at(text, begin)) {
    begin = static_cast<std::size_t>(g_utf8_next_char(text.c_str() + begin) - text.c_str());
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t last = previous_char(text, end);
    if (is_alnum_at(text, last)) break;
    end = last;
  }
  return text.substr(begin, end - begin);
}

bool is_label_matchable(const UiElement& e) {
  return e.enabled && is_interactive_type(e.control_type);
}

double area(const UiElement& e) { return std::max(e.w, 0.0) * std::max(e.h, 0.0); }

bool is_partial_match(std::string_view name, std::string_view label) {
  if (name.empty()) return false;
  if (name.starts_with(label)) return true;
  return name.find(label) != std::string_view::npos && name.size() <= label.size() + kMaxExtraBytes;
}

// The control asked for is there but greyed out: another control with a
// longer name is not what the user meant.
bool has_disabled_exact_match(const std::vector<UiElement>& elements, std::string_view normalized) {
  return std::any_of(elements.begin(), elements.end(), [&](const UiElement& e) {
    return !e.enabled && is_interactive_type(e.control_type) &&
           normalize_label(e.name) == normalized;
  });
}

}  // namespace

std::string normalize_label(std::string_view text) {
  std::string joined;
  for (const std::string& word : utf8::split_words(utf8::lower(utf8::make_valid(text)))) {
    if (!joined.empty()) joined.push_back(' ');
    joined.append(word);
  }
  return trim_non_alnum(joined);
}

std::vector<std::reference_wrapper<const UiElement>> exact_label_matches(
    const std::vector<UiElement>& elements, std::string_view normalized) {
  std::vector<std::reference_wrapper<const UiElement>> out;
  for (const UiElement& e : elements) {
    if (is_label_matchable(e) && normalize_label(e.name) == normalized) out.push_back(e);
  }
  return out;
}

const UiElement* best_label_match(const std::vector<UiElement>& elements,
                                  std::string_view normalized) {
  const UiElement* best = nullptr;
  for (const UiElement& e : elements) {
    if (!is_label_matchable(e) || !is_partial_match(normalize_label(e.name), normalized)) {
      continue;
    }
    if (best == nullptr || e.name.size() < best->name.size()) best = &e;
  }
  return best;
}

std::optional<UiElement> find_element_by_label(const std::vector<UiElement>& elements,
                                               std::string_view label) {
  const std::string wanted = normalize_label(label);
  if (wanted.size() < kMinLabelBytes) return std::nullopt;
  auto exact = exact_label_matches(elements, wanted);
  if (!exact.empty()) {
    auto smallest = std::min_element(exact.begin(), exact.end(), [](const auto& a, const auto& b) {
      return area(a.get()) < area(b.get());
    });
    return smallest->get();
  }
  if (wanted.size() < kMinPartialBytes || has_disabled_exact_match(elements, wanted)) {
    return std::nullopt;
  }
  if (const UiElement* best = best_label_match(elements, wanted)) return *best;
  return std::nullopt;
}

}  // namespace mentovo
