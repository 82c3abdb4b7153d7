#pragma once
// Reads a messages-API event stream as its bytes arrive: complete lines only,
// "data:" lines holding JSON, text deltas handed on in order, an error event
// ending the stream.

#include <cstddef>
#include <string>
#include <string_view>

#include "ai/stream_event_scan.hpp"

namespace mentovo {

class SseReader {
 public:
  // A longer line is not an event stream of ours; reading stops instead of
  // buffering without end.
  static constexpr std::size_t kMaxLine = 1u << 20;
  // All text deltas together: far beyond any reply's token limit, yet a
  // stream that never ends cannot fill the memory.
  static constexpr std::size_t kMaxText = 8u << 20;

  enum class Step { kGoOn, kErrorEvent, kLineTooLong, kTextTooLong };

  // For kLineTooLong and kTextTooLong: why reading stopped, for the user.
  static std::string_view why_stopped(Step step);

  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void on_text(std::string_view piece) = 0;
  };

  // Feeds received bytes; each complete text delta reaches the listener
  // before this returns.
  Step feed(std::string_view bytes, Listener& listener);

  // Why a step other than kGoOn stops reading, for the user: an error
  // event's message as the server's text (else error_fallback), or why_stopped.
  std::string stop_reason(Step step, std::string_view error_fallback) const;

  // After kErrorEvent: the event's "error" -> "message", else the fallback.
  std::string error_message(std::string_view fallback) const {
    return has_error_message_ ? error_message_ : std::string(fallback);
  }

 private:
  Step line(std::string_view raw, Listener& listener);

  std::string buffer_;
  std::size_t start_ = 0;
  std::string repaired_;
  StreamEvent event_;
  std::string error_message_;
  bool has_error_message_ = false;
  std::size_t text_size_ = 0;
};

// Trims Unicode white space cheaply when the ends are ASCII.
std::string_view trim_line(std::string_view line, std::string& storage);

}  // namespace mentovo
