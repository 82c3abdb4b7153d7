#pragma once
// The morning's suggestion of one small thing to learn, chosen by the model
// from the applications used most, recent questions and what is remembered.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;

// {"title", "items", "ask", "why"}, or null when no card is due today (the
// page's local date and hour decide), or the user's error text.
Result<nlohmann::json> daily_card(Core& core, std::string_view today, std::int64_t hour);

// The card a model's reply text gives: null when it has no title, a failure
// when it is not a JSON object.
Result<nlohmann::json> daily_card_from_reply(const std::string& text);

// The three lines the model is given.
std::string daily_card_user_text(const std::string& apps, const std::string& questions,
                                 const std::string& memory);

}  // namespace mentovo
