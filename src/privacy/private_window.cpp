#include "privacy/private_window.hpp"

#include <array>
#include <string>
#include <string_view>

#include "privacy/secret_text.hpp"
#include "util/utf8.hpp"
#include "util/word_list.hpp"

namespace mentovo {
namespace {

constexpr WordList<31> kPrivateWords{
    "password",       "kata laluan", "bitwarden",  "1password", "keepass",  "lastpass",
    "dashlane",       "credential",  "sign in",    "sign-in",   "log in",   "login",
    "log masuk",      "maybank",     "m2u",        "cimb",      "rhb",      "public bank",
    "hong leong",     "ambank",      "bank islam", "bsn",       "affin",    "paypal",
    "touch 'n go",    "touch n go",  "tng",        "grabpay",   "metamask", "binance",
    "online banking",
};

// Later additions: password prompts in other languages, key prompts, and
// files that hold keys.
constexpr WordList<9> kPrivateWordsMore{
    "passwort", "kennwort", "mot de passe", "contrase\u00f1a", "wachtwoord",
    "pinentry", "id_rsa",   "id_ecdsa",     "id_ed25519",
};

// Matched only where a word ends, so that "pinned" and ".environment" stay
// ordinary: "pin" as a word, ".env" as a file name or its start.
constexpr WordList<2> kPrivateWholeWords{"pin", ".env"};

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// `word` in `text` with no word character next to its word-character ends.
bool contains_whole(std::string_view text, std::string_view word) {
  for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    bool open_before = !is_word_char(word.front()) || at == 0 || !is_word_char(text[at - 1]);
    std::size_t end = at + word.size();
    bool open_after = !is_word_char(word.back()) || end == text.size() || !is_word_char(text[end]);
    if (open_before && open_after) return true;
  }
  return false;
}

}  // namespace

bool is_private_window(const WindowInfo& window) {
  const std::string text = utf8::lower(window.title + " " + window.app);
  if (contains_any(text, kPrivateWords) || contains_any(text, kPrivateWordsMore)) return true;
  for (std::string_view word : kPrivateWholeWords) {
    if (contains_whole(text, word)) return true;
  }
  // Secret forms are case-sensitive, so they are looked for in the title as shown.
  return looks_like_secret(window.title);
}

}  // namespace mentovo
