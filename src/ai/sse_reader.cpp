/*
 * Turns arriving bytes into text deltas: feed() gathers them in a buffer, cuts it at line feeds
 * and passes each line to line(), which scans "data:" payloads into one reused event. Deltas reach
 * the listener at once, while an error event's message is kept for stop_reason(). A reader belongs
 * to one stream, since its buffer and text total carry over between calls. After a step other than
 * kGoOn it must not be fed again, because lines still waiting in the buffer would be run together
 * with the new bytes.
 */
#include "ai/sse_reader.hpp"

#include <cstring>

#include "ai/server_errors.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool all_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// The result points into `line` or into `storage`, so both must outlive it.
std::string_view trim_line(std::string_view line, std::string& storage) {
  while (!line.empty() && ascii_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && ascii_space(line.back())) line.remove_suffix(1);
  if (line.empty()) return line;
  // Unicode white space outside ASCII has only bytes from 0x80 up, so ASCII at both ends means
  // nothing is left to trim.
  if (static_cast<unsigned char>(line.front()) < 0x80 &&
      static_cast<unsigned char>(line.back()) < 0x80) {
    return line;
  }
  storage = utf8::trim(line);
  return storage;
}

std::string_view SseReader::why_stopped(Step step) {
  return step == Step::kTextTooLong ? kReplyTooLarge : "a line of the reply stream is too long";
}

std::string SseReader::stop_reason(Step step, std::string_view error_fallback) const {
  if (step == Step::kErrorEvent) return shown_server_text(error_message(error_fallback));
  return std::string(why_stopped(step));
}

SseReader::Step SseReader::feed(std::string_view bytes, Listener& listener) {
  // The bytes before the new ones held no line feed when last fed.
  std::size_t search_from = buffer_.size();
  buffer_.append(bytes);
  for (;;) {
    const char* base = buffer_.data() + start_;
    // Skips bytes already searched: with 10 bytes left over and start_ at 0, the search begins at
    // byte 10. Once start_ has passed search_from, whole new lines follow and skip is 0.
    std::size_t skip = search_from > start_ ? search_from - start_ : 0;
    const void* lf = std::memchr(base + skip, '\n', buffer_.size() - start_ - skip);
    if (lf == nullptr) break;
    std::size_t len = static_cast<const char*>(lf) - base;
    start_ += len + 1;
    if (len > kMaxLine) return Step::kLineTooLong;
    Step step = line(std::string_view(base, len), listener);
    if (step != Step::kGoOn) return step;
  }
  if (buffer_.size() - start_ > kMaxLine) return Step::kLineTooLong;
  // Consumed lines are erased once per call, after the loop, so the views handed to line() stay
  // valid and the tail is moved only once.
  buffer_.erase(0, start_);
  start_ = 0;
  return Step::kGoOn;
}

SseReader::Step SseReader::line(std::string_view raw, Listener& listener) {
  // Cheap tests first: most lines of a stream are blank or "event:" lines.
  std::string_view text = raw;
  while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
  if (text.empty()) return Step::kGoOn;
  // A non-ASCII first byte may be Unicode white space before "data:", so such a line goes on to
  // the full trim.
  bool plain_start = static_cast<unsigned char>(text.front()) < 0x80;
  if (plain_start && (text.size() < 5 || text.substr(0, 5) != "data:")) return Step::kGoOn;

  if (!all_ascii(raw) && !utf8::is_valid(raw)) {
    repaired_ = utf8::make_valid(raw);
    raw = repaired_;
  }
  std::string trimmed_storage;
  std::string_view trimmed = trim_line(raw, trimmed_storage);
  if (trimmed.size() <= 4 || trimmed.substr(0, 5) != "data:") return Step::kGoOn;
  std::string payload_storage;
  std::string_view payload = trim_line(trimmed.substr(5), payload_storage);

  ScanResult scanned = scan_stream_event(payload, event_);
  if (scanned == ScanResult::kUnsure) {
    scanned = parse_stream_event(payload, event_) ? ScanResult::kEvent : ScanResult::kNotJson;
  }
  if (scanned != ScanResult::kEvent || !event_.is_object || !event_.has_type) return Step::kGoOn;

  if (event_.type == "error") {
    has_error_message_ = event_.has_error_message;
    error_message_ = event_.error_message;
    return Step::kErrorEvent;
  }
  if (event_.type == "content_block_delta" && event_.has_delta_text) {
    text_size_ += event_.delta_text.size();
    // Checked before the listener is called, so the piece that crosses the cap is not delivered.
    if (text_size_ > kMaxText) return Step::kTextTooLong;
    listener.on_text(event_.delta_text);
  }
  return Step::kGoOn;
}

}  // namespace mentovo
