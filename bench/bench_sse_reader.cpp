// Throughput of the event-stream reader on typical text deltas, and the time
// from a delta's bytes being handed to the reader to the visible piece
// reaching the callback (reader + say extractor, as the ask pipeline runs them).

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ai/say_extractor.hpp"
#include "ai/sse_reader.hpp"
#include "ai/stream_event_scan.hpp"

namespace {

using mentovo::SayExtractor;
using mentovo::SseReader;

std::string delta_event(const std::string& text) {
  nlohmann::json data = {{"type", "content_block_delta"},
                         {"index", 0},
                         {"delta", {{"type", "text_delta"}, {"text", text}}}};
  return "event: content_block_delta\ndata: " + data.dump() + "\n\n";
}

// Model-sized pieces of prose, some with escapes and non-ASCII text.
std::vector<std::string> typical_events() {
  const char* pieces[] = {"Sure",  "! Here",     "'s how",    " to do it",      ":\n\n1. Open",
                          " the",  " File",      " menu and", " choose \"Save", " As\"",
                          ".",     " Then pick", " a folder", " — the café",    " one works",
                          " fine", ".\n2. Type", " a name"};
  std::vector<std::string> events;
  for (const char* p : pieces) events.push_back(delta_event(p));
  return events;
}

std::string typical_stream(std::size_t at_least) {
  auto events = typical_events();
  std::string out;
  while (out.size() < at_least) {
    for (const auto& e : events) out += e;
  }
  return out;
}

struct Sink : SseReader::Listener {
  void on_text(std::string_view piece) override { bytes += piece.size(); }
  std::size_t bytes = 0;
};

void BM_SseReaderThroughput(benchmark::State& state) {
  const std::string stream = typical_stream(4u << 20);
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    SseReader reader;
    Sink sink;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      reader.feed(std::string_view(stream).substr(at, chunk), sink);
    }
    benchmark::DoNotOptimize(sink.bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_SseReaderThroughput)
    ->Arg(16 * 1024)
    ->Arg(1024)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

// The JSON library alone on the same lines, for comparison with the scanner.
void BM_DataLinesThroughJsonLibrary(benchmark::State& state) {
  auto events = typical_events();
  std::vector<std::string> payloads;
  std::size_t bytes = 0;
  for (const auto& e : events) {
    auto start = e.find("data: ") + 6;
    payloads.push_back(e.substr(start, e.find('\n', start) - start));
    bytes += e.size();
  }
  mentovo::StreamEvent ev;
  for (auto _ : state) {
    for (const auto& p : payloads) benchmark::DoNotOptimize(mentovo::parse_stream_event(p, ev));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DataLinesThroughJsonLibrary);

// One delta event arrives; time until its visible text is handed on.
void BM_DeltaToCallbackLatency(benchmark::State& state) {
  const std::string event = delta_event(" the quick brown fox jumps");
  SseReader reader;
  SayExtractor say;
  say.push("<say>");
  struct Emit : SseReader::Listener {
    SayExtractor* say;
    std::size_t shown = 0;
    void on_text(std::string_view piece) override { shown += say->push(piece).size(); }
  } emit;
  emit.say = &say;
  for (auto _ : state) {
    reader.feed(event, emit);
    benchmark::DoNotOptimize(emit.shown);
  }
}
BENCHMARK(BM_DeltaToCallbackLatency)->Unit(benchmark::kNanosecond);

}  // namespace
