#pragma once
// A strict JSON scanner for one event-stream data line. It accepts exactly
// what the JSON library accepts and keeps only the members the stream reader
// needs, without building a document; rare shapes (deep nesting, exponents,
// long numbers) are left to the library.

#include <string>
#include <string_view>

namespace mentovo {

struct StreamEvent {
  bool is_object = false;
  bool has_type = false;  // a string "type"
  std::string type;
  bool has_delta_text = false;  // a string at "delta" -> "text"
  std::string delta_text;
  bool has_error_message = false;  // a string at "error" -> "message"
  std::string error_message;

  void clear();
};

enum class ScanResult { kEvent, kNotJson, kUnsure };

ScanResult scan_stream_event(std::string_view text, StreamEvent& out);

// The same, through the JSON library; used for kUnsure and to check the scanner.
bool parse_stream_event(std::string_view text, StreamEvent& out);

}  // namespace mentovo
