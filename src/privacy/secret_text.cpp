// Hand-written matcher for secret-looking text: a scan from each word
// boundary, so its cost stays linear on any input (no backtracking).

#include "privacy/secret_text.hpp"

#include <array>
#include <cstddef>

namespace mentovo {
namespace {

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_key_char(char c) { return is_word(c) || c == '-'; }

struct KeyForm {
  std::string_view prefix;
  std::size_t min_tail;
};

// Key-type prefixes of secret, publishable and restricted API keys, then the
// vendor prefixes: AWS access key id, Google API key, GitHub token, Slack.
constexpr std::array<KeyForm, 10> kKeyForms{{
    {"sk-", 12}, {"pk-", 12}, {"rk-", 12},
    {"AKIA", 10}, {"AIza", 10}, {"ghp_", 10},
    {"xoxa-", 10}, {"xoxb-", 10}, {"xoxp-", 10}, {"xoxr-", 10},
}};

bool key_at(std::string_view text, std::size_t p) {
  for (const auto& form : kKeyForms) {
    if (text.substr(p, form.prefix.size()) != form.prefix) continue;
    std::size_t i = p + form.prefix.size();
    std::size_t n = 0;
    while (i < text.size() && n < form.min_tail && is_key_char(text[i])) {
      ++i;
      ++n;
    }
    if (n >= form.min_tail) return true;
  }
  return false;
}

// 13 to 19 digits, each optionally followed by one blank or hyphen, the last
// digit followed by a word boundary.
bool card_at(std::string_view text, std::size_t p) {
  std::size_t count = 0;
  std::size_t i = p;
  while (i < text.size() && is_digit(text[i]) && count < 19) {
    ++count;
    bool at_boundary = i + 1 == text.size() || !is_word(text[i + 1]);
    if (count >= 13 && at_boundary) return true;
    ++i;
    if (i + 1 < text.size() && (text[i] == ' ' || text[i] == '-') && is_digit(text[i + 1])) ++i;
  }
  return false;
}

bool word_start(std::string_view text, std::size_t p) {
  return is_word(text[p]) && (p == 0 || !is_word(text[p - 1]));
}

}  // namespace

bool looks_like_secret(std::string_view text) {
  for (std::size_t p = 0; p < text.size(); ++p) {
    if (word_start(text, p) && key_at(text, p)) return true;
  }
  for (std::size_t p = 0; p < text.size(); ++p) {
    if (word_start(text, p) && is_digit(text[p]) && card_at(text, p)) return true;
  }
  return false;
}

}  // namespace mentovo
