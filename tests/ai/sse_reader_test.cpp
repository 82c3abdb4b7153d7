/*
 * Checks the reading of a streamed AI reply at two levels. One test gives the same payloads to
 * scan_stream_event and parse_stream_event and compares the StreamEvents they fill. The others
 * feed raw bytes to an SseReader, which joins them into lines, hands delta text to the Collect
 * listener and reports through its Step whether reading may go on. A reader keeps an unfinished
 * line between calls to feed, so each test starts with a new one.
 */
#include "ai/sse_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/stream_event_scan.hpp"

namespace mentovo {
namespace {

// Copies each piece into a string, because a string_view does not own the bytes it points at.
struct Collect : SseReader::Listener {
  void on_text(std::string_view piece) override { pieces.emplace_back(piece); }
  std::vector<std::string> pieces;
};

// The scanner must accept and read exactly what the JSON library does.
TEST(StreamEventScan, AgreesWithTheJsonLibrary) {
  const char* lines[] = {
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})",
      R"({"type":"content_block_delta","delta":{"text":"a\"b\\c\/d\n\u00e9\ud83d\ude00"}})",
      R"({"type":"content_block_delta","delta":{"text":5}})",
      R"({"type":"content_block_delta","delta":"text"})",
      R"({"type":"content_block_delta","delta":{"text":"one"},"delta":{"x":1}})",
      R"({"type":"error","error":{"message":"Overloaded","type":"overloaded_error"}})",
      R"({"type":"error","error":"flat"})",
      R"({"type":7})",
      R"({"type":"x","n":[1,-2.5,0,true,false,null,{"a":[]}],"big":1e400})",
      R"({"n":12345678901234567890})",
      R"([1,2])",
      R"("just a string")",
      R"({"type":"a",})",
      R"({"type":"a"} trailing)",
      R"({"type":"\ud800"})",
      R"({"type":"\udc00x"})",
      R"({"type":"a","n":01})",
      R"({"type":"a","n":-})",
      R"({"type":"a","n":1.})",
      "{\"type\":\"tab\tinside\"}",
      R"({"type":"esc","bad":"\x"})",
      R"({ "type" : "spaced" , "delta" : { "text" : "ok" } })",
      "",
      "[DONE]",
      R"({"a":{"b":{"c":{"d":[[[[[]]]]]}}}})",
      // A byte-order mark counts only as the very first bytes.
      "\xEF\xBB\xBF{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"bom\"}}",
      "\xEF\xBB\xBF  [1]",
      " \xEF\xBB\xBF{}",
      "\xEF\xBB\xBF\xEF\xBB\xBF{}",
      "\xEF\xBB\xBF",
      "\xEF\xBB{}",
  };
  for (const char* line : lines) {
    StreamEvent fast, slow;
    ScanResult scanned = scan_stream_event(line, fast);
    bool parsed = parse_stream_event(line, slow);
    // The scanner may decline to judge a line. Only a definite verdict has to match the library's.
    if (scanned == ScanResult::kUnsure) continue;
    ASSERT_EQ(scanned == ScanResult::kEvent, parsed) << line;
    // When both reject a line, the fields of the two events carry no meaning and are not compared.
    if (!parsed) continue;
    EXPECT_EQ(fast.is_object, slow.is_object) << line;
    EXPECT_EQ(fast.has_type, slow.has_type) << line;
    EXPECT_EQ(fast.type, slow.type) << line;
    EXPECT_EQ(fast.has_delta_text, slow.has_delta_text) << line;
    EXPECT_EQ(fast.delta_text, slow.delta_text) << line;
    EXPECT_EQ(fast.has_error_message, slow.has_error_message) << line;
    EXPECT_EQ(fast.error_message, slow.error_message) << line;
  }
}

TEST(SseReader, ByteByByteEqualsWhole) {
  // Mixes the line forms the reader has to cope with: a comment, no space after the colon, a CRLF
  // ending, surrounding blanks, an event without text and an empty data line.
  const std::string stream =
      "event: message_start\n"
      "data: {\"type\":\"message_start\"}\n\n"
      ": a comment\n"
      "data:{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"caf\xC3\xA9\"}}\r\n"
      "  data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"\"}}  \n"
      "data: {\"type\":\"ping\"}\n"
      "data:\n"
      "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"end\"}}";
  Collect whole, split;
  SseReader a, b;
  EXPECT_EQ(a.feed(stream, whole), SseReader::Step::kGoOn);
  // One byte per call also splits the two bytes of the é and the CRLF pair across calls.
  for (char c : stream) EXPECT_EQ(b.feed(std::string_view(&c, 1), split), SseReader::Step::kGoOn);
  // An empty delta is still reported as a piece. "end" is not, because its line has no newline yet
  // and stays in the reader.
  EXPECT_EQ(whole.pieces, (std::vector<std::string>{"caf\xC3\xA9", ""}));
  EXPECT_EQ(split.pieces, whole.pieces);
}

TEST(SseReader, DeltaStartingWithAByteOrderMarkIsRead) {
  Collect c;
  SseReader r;
  EXPECT_EQ(
      r.feed("data: \xEF\xBB\xBF{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"hi\"}}\n",
             c),
      SseReader::Step::kGoOn);
  EXPECT_EQ(c.pieces, std::vector<std::string>{"hi"});
}

TEST(SseReader, TextStopsAtTheCap) {
  Collect c;
  SseReader r;
  // Each line carries 256 KiB of text, so the text total grows in equal steps.
  const std::string line = "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"" +
                           std::string(256u << 10, 'x') + "\"}}\n";
  SseReader::Step step = SseReader::Step::kGoOn;
  std::size_t lines = 0;
  // The limit of 100 lines, 25 MiB of text, ends the loop even if the cap never takes effect.
  while (step == SseReader::Step::kGoOn && lines < 100) {
    step = r.feed(line, c);
    ++lines;
  }
  EXPECT_EQ(step, SseReader::Step::kTextTooLong);
  // The line that would pass the cap delivers no piece. If the cap equals n lines of text, n
  // pieces arrive and line n + 1 returns kTextTooLong.
  EXPECT_EQ(c.pieces.size() * (256u << 10), SseReader::kMaxText);  // the cap itself is allowed
  EXPECT_EQ(SseReader::why_stopped(step), "the reply is too large");
}

TEST(SseReader, ErrorEventStopsReading) {
  Collect c;
  SseReader r;
  // Both lines arrive in a single call, so the reader has to stop in the middle of its input and
  // not just refuse the next call.
  auto step = r.feed(
      "data: {\"type\":\"error\",\"error\":{\"message\":\"Overloaded\"}}\n"
      "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"after\"}}\n",
      c);
  EXPECT_EQ(step, SseReader::Step::kErrorEvent);
  EXPECT_EQ(r.error_message("AI error"), "Overloaded");
  EXPECT_TRUE(c.pieces.empty());
}

TEST(SseReader, OverLongLineStops) {
  Collect c;
  SseReader r;
  std::string chunk(64 * 1024, 'x');
  SseReader::Step step = SseReader::Step::kGoOn;
  // The chunks hold no newline, so they all add to one line. By the time sent exceeds kMaxLine,
  // more than that many bytes have gone in, and the reader must have stopped.
  for (std::size_t sent = 0; sent <= SseReader::kMaxLine && step == SseReader::Step::kGoOn;
       sent += chunk.size()) {
    step = r.feed(chunk, c);
  }
  EXPECT_EQ(step, SseReader::Step::kLineTooLong);
}

}  // namespace
}  // namespace mentovo
