#include "privacy/private_window.hpp"

#include <array>
#include <string>
#include <string_view>

#include "privacy/secret_text.hpp"
#include "util/word_list.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr WordList<31> kPrivateWords{
    "password",  "kata laluan", "bitwarden",   "1password",  "keepass",     "lastpass",
    "dashlane",  "credential",  "sign in",     "sign-in",    "log in",      "login",
    "log masuk", "maybank",     "m2u",         "cimb",       "rhb",         "public bank",
    "hong leong", "ambank",     "bank islam",  "bsn",        "affin",       "paypal",
    "touch 'n go", "touch n go", "tng",        "grabpay",    "metamask",    "binance",
    "online banking",
};

}  // namespace

bool is_private_window(const WindowInfo& window) {
  const std::string text = utf8::lower(window.title + " " + window.app);
  if (contains_any(text, kPrivateWords)) return true;
  // Secret forms are case-sensitive, so they are looked for in the title as shown.
  return looks_like_secret(window.title);
}

}  // namespace mentovo
