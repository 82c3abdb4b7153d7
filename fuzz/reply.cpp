// The readers of finished and streaming replies, and the texts shown from a
// server's error reply.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "ai/json_from_reply.hpp"
#include "ai/reply_parts.hpp"
#include "ai/say_extractor.hpp"
#include "ai/server_errors.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace mentovo;

// Walks the bytes for control characters, then searches for the bidirectional marks as whole UTF-8
// sequences. Newline and tab are the only controls let through, so a carriage return counts as
// hidden.
bool shows_hidden_character(std::string_view text) {
  constexpr std::string_view kBidi[] = {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066",
                                        "\u2067", "\u2068", "\u2069", "\u200E", "\u200F", "\u061C"};
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\n' && c != '\t') return true;
    if (c == 0x7F) return true;
    // C1 controls are U+0080..U+009F: C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return true;
    }
  }
  for (auto mark : kBidi) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

// However the reply is cut into pieces, what is shown is exactly the text
// between the first "<say>" and the first "</say>" after it.
void streaming_say(std::string_view reply, std::size_t piece) {
  // Each push returns only the newly shown text, so the returned pieces joined in order must equal
  // said().
  SayExtractor x;
  std::string returned;
  for (std::size_t at = 0; at < reply.size(); at += piece)
    returned += x.push(reply.substr(at, piece));
  FUZZ_CHECK(returned == x.said());
  const std::size_t open = reply.find("<say>");
  if (open == std::string_view::npos) {
    FUZZ_CHECK(x.said().empty());
    return;
  }
  // The 5 is the length of "<say>". In "a<say>hi</say>" open is 1 and close is 8, so the text
  // starts at 6 and runs 8 - 1 - 5 = 2 bytes: "hi".
  const std::size_t close = reply.find("</say>", open + 5);
  if (close != std::string_view::npos) {
    FUZZ_CHECK(x.said() == reply.substr(open + 5, close - open - 5));
  } else {
    // With no closing tag a prefix is enough, which leaves room for a held-back tail such as
    // "</sa" that may still become the tag.
    FUZZ_CHECK(reply.substr(open + 5).starts_with(x.said()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The piece size is 1 to 32, never 0, so the loop in streaming_say moves forward: a first byte
  // of 33 gives pieces of 2.
  const std::size_t piece = 1 + data[0] % 32;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  (void)json_from_reply(text);
  auto parsed = parse_reply_json(text);
  // A failed parse must carry an error that begins with this wording; rfind from position 0 tests
  // the prefix only.
  if (!parsed) FUZZ_CHECK(parsed.error().rfind("The server's reply is not valid JSON (", 0) == 0);
  (void)json_part(text);
  streaming_say(text, piece);

  const std::string statuses[] = {"401", "429", "500"};
  for (const auto& status : statuses) {
    FUZZ_CHECK(!shows_hidden_character(
        server_error_message(static_cast<std::uint16_t>(std::stoi(status)), text)));
  }
  FUZZ_CHECK(!shows_hidden_character(refused_call_message(403, text)));
  FUZZ_CHECK(!shows_hidden_character(shown_server_text(text)));
  return 0;
}
