/*
 * Joins a fixed ending to the page address or an encoded message to the chat link.
 */
#include "lib/contact_link.hpp"

#include "util/percent_encode.hpp"

namespace mentovo {

std::string contact_link(std::string_view kind, std::string_view site, std::string_view chat) {
  if (kind == "site" || chat.empty()) return std::string(site) + "#talk";
  std::string message =
      kind == "call"
          ? "Hi! I'd like to book a 15-minute call about Mentovo. I'm free at these times: "
          : "Hi! I'm using the Mentovo beta and ";
  // Nothing is put between the two, so the chat link must already end where the text belongs.
  return std::string(chat) + percent_encode(message);
}

}  // namespace mentovo
