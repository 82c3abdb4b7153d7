// The MCP reply scanner fed a connector's output in pieces, as lines and as
// an event stream: how the bytes arrive never changes the reply found.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "mcp/mcp_framing.hpp"

namespace {

using namespace mentovo;

struct Found {
  bool reply = false;
  std::string text;
  bool tools_changed = false;
};

Found scan(std::string_view body, std::size_t piece, ReplyScanner::Framing framing,
           std::uint64_t id) {
  ReplyScanner scanner(id, framing);
  Found out;
  for (std::size_t at = 0; at <= body.size(); at += piece) {
    auto reply = scanner.feed(body.substr(at, piece));
    if (reply) {
      FUZZ_CHECK(reply->is_object());
      FUZZ_CHECK(reply->at("id") == id);
      (void)rpc_result(*reply);
      out.reply = true;
      out.text = reply->dump();
      break;
    }
  }
  out.tools_changed = scanner.tools_changed();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses the piece size, the framing and the id looked for.
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 32;
  const auto framing =
      data[0] & 0x80 ? ReplyScanner::Framing::event_stream : ReplyScanner::Framing::lines;
  const std::uint64_t id = 1 + (data[0] >> 5) % 3;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

  Found whole = scan(body, body.size() + 1, framing, id);
  Found split = scan(body, piece, framing, id);
  FUZZ_CHECK(whole.reply == split.reply);
  FUZZ_CHECK(whole.text == split.text);
  return 0;
}
