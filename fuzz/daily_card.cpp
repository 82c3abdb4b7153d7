// The morning card read from the model's reply: a title of at most 90
// characters, at most three items of at most 120, an ask and a why of at
// most 200, all valid UTF-8 whatever the reply held.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "board/daily_card.hpp"
#include "fuzz_check.hpp"
#include "util/utf8.hpp"

namespace {

bool text_within(const nlohmann::json& value, std::size_t chars) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return mentovo::utf8::is_valid(text) && mentovo::utf8::length(text) <= chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto card = mentovo::daily_card_from_reply(text);
  if (!card) {
    FUZZ_CHECK(card.error() == "No suggestion today.");
    return 0;
  }
  if (card->is_null()) return 0;
  FUZZ_CHECK(text_within(card->at("title"), 90) && !card->at("title").get<std::string>().empty());
  FUZZ_CHECK(text_within(card->at("ask"), 200) && text_within(card->at("why"), 200));
  const auto& items = card->at("items");
  FUZZ_CHECK(items.is_array() && items.size() <= 3);
  for (const auto& item : items) FUZZ_CHECK(text_within(item, 120));
  (void)card->dump();
  return 0;
}
