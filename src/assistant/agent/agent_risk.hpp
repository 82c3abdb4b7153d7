#pragma once
// Which controls the agent must not press without asking: those whose name
// speaks of paying, sending, publishing, deleting or signing out.

#include <array>
#include <string_view>

namespace mentovo {

// English and Malay; words with a blank can only match at the start.
inline constexpr std::array<std::string_view, 20> kRiskyWords = {
    "pay",     "buy",         "purchase", "checkout", "place order", "send",    "post",
    "publish", "submit",      "delete",   "remove",   "transfer",    "confirm", "sign out",
    "log out", "unsubscribe", "bayar",    "hantar",   "padam",       "beli"};

// `name` is lower-cased already. True when a piece of it between characters
// that are not letters or digits equals a risky word, or it starts with one.
bool risky_element_name(std::string_view name);

}  // namespace mentovo
