// The event-stream reader fed the body in pieces, and its fast scanner
// checked against the JSON library on every line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ai/sse_reader.hpp"
#include "ai/stream_event_scan.hpp"
#include "fuzz_check.hpp"
#include "util/utf8.hpp"

namespace {

using namespace mentovo;

struct Collect : SseReader::Listener {
  void on_text(std::string_view piece) override { text.append(piece); }
  std::string text;
};

// Lines reach the scanner as valid UTF-8; it must then agree with the library.
void check_scanner(std::string_view line) {
  const std::string valid = utf8::make_valid(line);
  StreamEvent fast, slow;
  ScanResult scanned = scan_stream_event(valid, fast);
  bool parsed = parse_stream_event(valid, slow);
  if (scanned == ScanResult::kUnsure) return;
  FUZZ_CHECK((scanned == ScanResult::kEvent) == parsed);
  if (!parsed) return;
  FUZZ_CHECK(fast.is_object == slow.is_object && fast.has_type == slow.has_type &&
             fast.type == slow.type && fast.has_delta_text == slow.has_delta_text &&
             fast.delta_text == slow.delta_text &&
             fast.has_error_message == slow.has_error_message &&
             fast.error_message == slow.error_message);
}

SseReader::Step feed_in_pieces(std::string_view body, std::size_t piece, Collect& out) {
  SseReader reader;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    SseReader::Step step = reader.feed(body.substr(at, piece), out);
    if (step != SseReader::Step::kGoOn) return step;
  }
  return SseReader::Step::kGoOn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses the size of the received pieces.
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

  Collect whole, split;
  SseReader::Step whole_step = feed_in_pieces(body, body.size() + 1, whole);
  SseReader::Step split_step = feed_in_pieces(body, piece, split);
  // How the body arrives never changes what is read.
  FUZZ_CHECK(whole_step == split_step);
  FUZZ_CHECK(whole.text == split.text);
  FUZZ_CHECK(whole.text.size() <= SseReader::kMaxText);

  for (std::size_t start = 0; start <= body.size();) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    check_scanner(body.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
