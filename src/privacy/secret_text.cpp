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

bool is_alnum(char c) { return is_word(c) && c != '_'; }

struct KeyForm {
  std::string_view prefix;
  std::size_t min_tail;
  bool (*tail_char)(char) = is_key_char;
};

// Key-type prefixes of secret, publishable and restricted API keys, then the
// vendor prefixes: AWS access key id, Google API key, GitHub token, Slack.
// After them, newer vendor forms whose bodies are plain letters and digits
// (so identifiers such as "npm_config_cache" stay words) or long.
constexpr std::array<KeyForm, 17> kKeyForms{{
    {"sk-", 12},
    {"pk-", 12},
    {"rk-", 12},
    {"AKIA", 10},
    {"AIza", 10},
    {"ghp_", 10},
    {"xoxa-", 10},
    {"xoxb-", 10},
    {"xoxp-", 10},
    {"xoxr-", 10},
    {"sk_live_", 16, is_alnum},
    {"rk_live_", 16, is_alnum},  // Stripe
    {"github_pat_", 30},
    {"gho_", 30, is_alnum},  // GitHub
    {"glpat-", 20},          // GitLab
    {"npm_", 30, is_alnum},
    {"hf_", 30, is_alnum},  // npm, Hugging Face
}};

bool key_at(std::string_view text, std::size_t p) {
  for (const auto& form : kKeyForms) {
    if (text.substr(p, form.prefix.size()) != form.prefix) continue;
    std::size_t i = p + form.prefix.size();
    std::size_t n = 0;
    while (i < text.size() && n < form.min_tail && form.tail_char(text[i])) {
      ++i;
      ++n;
    }
    if (n >= form.min_tail) return true;
  }
  return false;
}

// The end of the run of base64url characters that starts at p.
std::size_t run_end(std::string_view text, std::size_t p) {
  while (p < text.size() && is_key_char(text[p])) ++p;
  return p;
}

// A JSON web token: a header (base64url of '{"', so "eyJ"), a payload and a
// signature, joined by dots. Every start inside a header already tried ends
// at the same dot, so `checked` skips them and the scan stays linear.
bool jwt_at(std::string_view text, std::size_t p, std::size_t& checked) {
  constexpr std::size_t kMinHeader = 12, kMinPayload = 12, kMinSignature = 16;
  if (p < checked || text.substr(p, 3) != "eyJ") return false;
  std::size_t header_end = run_end(text, p);
  checked = header_end;
  if (header_end - p < kMinHeader || header_end >= text.size() || text[header_end] != '.') {
    return false;
  }
  std::size_t payload_end = run_end(text, header_end + 1);
  if (payload_end - header_end - 1 < kMinPayload || payload_end >= text.size() ||
      text[payload_end] != '.') {
    return false;
  }
  return run_end(text, payload_end + 1) - payload_end - 1 >= kMinSignature;
}

// "-----BEGIN RSA PRIVATE KEY-----" and its kin (EC, OPENSSH, ENCRYPTED,
// PGP ... KEY BLOCK); public keys and certificates are not secret.
bool private_key_header(std::string_view text) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::size_t kMaxLabel = 40;
  for (std::size_t at = text.find(kBegin); at != std::string_view::npos;
       at = text.find(kBegin, at + 1)) {
    std::size_t start = at + kBegin.size();
    std::size_t end = start;
    while (end < text.size() && end - start < kMaxLabel &&
           ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == ' ')) {
      ++end;
    }
    std::string_view label = text.substr(start, end - start);
    if ((label.ends_with("PRIVATE KEY") || label.ends_with("PRIVATE KEY BLOCK")) &&
        text.substr(end, 5) == "-----") {
      return true;
    }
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
  std::size_t jwt_checked = 0;
  for (std::size_t p = 0; p < text.size(); ++p) {
    if (word_start(text, p) && (key_at(text, p) || jwt_at(text, p, jwt_checked))) return true;
  }
  if (private_key_header(text)) return true;
  for (std::size_t p = 0; p < text.size(); ++p) {
    if (word_start(text, p) && is_digit(text[p]) && card_at(text, p)) return true;
  }
  return false;
}

}  // namespace mentovo
