/*
 * Reads one JSON payload in a single pass and keeps just "type", the "text" inside "delta" and the
 * "message" inside "error". Scanner walks the text by recursive descent; its methods return false
 * at the first problem, and unsure_ then tells a case for the library from plain bad JSON. On
 * kUnsure the caller runs parse_stream_event(), which fills the same struct from a parsed
 * document. The two must agree on each input the scanner decides, duplicates included. The fields
 * mean something only after kEvent or a true return.
 */
#include "ai/stream_event_scan.hpp"

#include <nlohmann/json.hpp>

#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// Bounds the recursion of value(), array() and object(). A top-level member counts as depth 1, so
// in {"a":[[1]]} the outer array is at 1, the inner at 2 and the number at 3.
constexpr int kMaxDepth = 256;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Input is valid UTF-8 (the reader repairs lines first), so raw bytes are
// copied as they are.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // A valid document that is not an object still gives kEvent, with is_object left false. Anything
  // but white space after the value makes the whole text kNotJson.
  ScanResult run(StreamEvent& out) {
    // The library skips a byte-order mark, but only as the very first bytes.
    literal("\xEF\xBB\xBF");
    skip_ws();
    if (p_ == end_) return ScanResult::kNotJson;
    if (*p_ == '{') {
      out.is_object = true;
      if (!top_object(out)) return result();
    } else if (!value(nullptr, 1)) {
      return result();
    }
    skip_ws();
    return p_ == end_ ? ScanResult::kEvent : ScanResult::kNotJson;
  }

 private:
  // Meant for after a failure: unsure_ is set just before false is returned, and that false
  // unwinds the whole scan.
  ScanResult result() const { return unsure_ ? ScanResult::kUnsure : ScanResult::kNotJson; }

  void skip_ws() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size()) return false;
    if (std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool digits() {
    const char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  bool number() {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    // A leading zero ends the integer part. In "01" the 1 is left over, and the caller rejects it
    // because it is no comma, bracket or end.
    if (*p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
    }
    // Overflow rules of the library differ by number kind: let it decide.
    if ((p_ != end_ && (*p_ == 'e' || *p_ == 'E')) || p_ - start > 15) {
      // The length counts sign and point too: 15 characters such as 123456789012345 are accepted
      // here, a 16th sends the text to the library.
      unsure_ = true;
      return false;
    }
    return true;
  }

  // Reads four hex digits, high digit first: "00e9" gives 14 * 16 + 9 = 233. p_ moves only when
  // all four are valid.
  bool hex4(unsigned& v) {
    if (end_ - p_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex_value(p_[i]);
      if (h < 0) return false;
      v = v * 16 + static_cast<unsigned>(h);
    }
    p_ += 4;
    return true;
  }

  // A string starting at '"'; its text goes to `out` when given.
  bool string(std::string* out) {
    ++p_;
    for (;;) {
      // Bytes up to the next quote, backslash or control character are appended in one run, not
      // one by one.
      const char* run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) {
        ++p_;
      }
      if (out != nullptr) out->append(run, p_);
      // JSON allows control characters below 0x20 only as escapes, so a raw one fails just like a
      // missing end quote.
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      ++p_;  // backslash
      if (p_ == end_) return false;
      char e = *p_++;
      char plain = 0;
      switch (e) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          // A low surrogate may only follow a high one; on its own it is not a character.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          if (out != nullptr) utf8::append(*out, static_cast<char32_t>(cp));
          // The character is already appended, so this goes to the next run and skips the push of
          // `plain` below.
          continue;
        }
        default:
          return false;
      }
      if (out != nullptr) out->push_back(plain);
    }
  }

  // Any value; when `text` is given and the value is a string, its text.
  bool value(std::string* text, int depth) {
    // Depth alone does not make the JSON wrong, so the library decides.
    if (depth > kMaxDepth) {
      unsure_ = true;
      return false;
    }
    skip_ws();
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
        return string(text);
      case '{':
        return object(nullptr, nullptr, depth);
      case '[':
        return array(depth);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool array(int depth) {
    ++p_;
    skip_ws();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      // A value is required after each comma, so "[1,]" fails: the bracket falls through to
      // number(), which finds no digit.
      if (!value(nullptr, depth + 1)) return false;
      skip_ws();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  // An object starting at '{': each member's value is read by
  // read_value(key), called at the value's first character.
  template <class ReadValue>
  bool members(ReadValue read_value) {
    ++p_;
    skip_ws();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      skip_ws();
      if (p_ == end_ || *p_ != '"') return false;
      // One key buffer serves all levels, and a nested object overwrites it. A read_value callback
      // must therefore finish with its key before it reads the value.
      key_.clear();
      if (!string(&key_)) return false;
      skip_ws();
      if (p_ == end_ || *p_++ != ':') return false;
      skip_ws();
      if (!read_value(static_cast<const std::string&>(key_))) return false;
      skip_ws();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  // An object; the string member named `wanted` (if any) goes to `found`,
  // and `found_flag` tells whether the last such member was a string.
  bool object(const char* wanted, std::string* found, int depth, bool* found_flag = nullptr) {
    return members([&](const std::string& key) {
      if (wanted == nullptr || key != wanted) return value(nullptr, depth + 1);
      // The last duplicate wins, so text from an earlier one is dropped even if this value turns
      // out not to be a string. A caller that names a wanted member must pass both `found` and
      // `found_flag`.
      found->clear();
      bool is_string = p_ != end_ && *p_ == '"';
      if (!value(is_string ? found : nullptr, depth + 1)) return false;
      *found_flag = is_string;
      return true;
    });
  }

  // A member of the top-level object whose value is an object holding the
  // wanted string member; later duplicates replace earlier ones.
  bool nested(const char* wanted, std::string& found, bool& flag) {
    // Reset first, so {"delta":{"text":"a"},"delta":null} ends without a delta text, just as the
    // library keeps the last duplicate.
    flag = false;
    found.clear();
    if (p_ != end_ && *p_ == '{') return object(wanted, &found, 2, &flag);
    return value(nullptr, 2);
  }

  bool top_object(StreamEvent& out) {
    return members([&](const std::string& key) {
      if (key == "type") {
        // Here too a repeated "type" replaces the former one, and one that is not a string clears
        // has_type.
        out.type.clear();
        out.has_type = p_ != end_ && *p_ == '"';
        return value(out.has_type ? &out.type : nullptr, 1);
      }
      if (key == "delta") return nested("text", out.delta_text, out.has_delta_text);
      if (key == "error") return nested("message", out.error_message, out.has_error_message);
      return value(nullptr, 1);
    });
  }

  const char* p_;
  const char* end_;
  bool unsure_ = false;
  std::string key_;
};

// Sets flag and text together, so a missing or non-string member also wipes what `out` held.
void take_string(const nlohmann::json& object, const char* name, bool& flag, std::string& out) {
  auto it = object.find(name);
  flag = it != object.end() && it->is_string();
  out = flag ? it->get<std::string>() : std::string();
}

}  // namespace

void StreamEvent::clear() {
  is_object = has_type = has_delta_text = has_error_message = false;
  type.clear();
  delta_text.clear();
  error_message.clear();
}

ScanResult scan_stream_event(std::string_view text, StreamEvent& out) {
  // The reader reuses one event for its lines, and the scanner sets only the members it meets, so
  // old values must go first.
  out.clear();
  return Scanner(text).run(out);
}

bool parse_stream_event(std::string_view text, StreamEvent& out) {
  out.clear();
  auto value = parse_outside_json(text);
  if (value.is_discarded()) return false;
  // Matches the scanner: valid JSON that is no object is a success with is_object false.
  if (!value.is_object()) return true;
  out.is_object = true;
  take_string(value, "type", out.has_type, out.type);
  if (auto d = value.find("delta"); d != value.end() && d->is_object()) {
    take_string(*d, "text", out.has_delta_text, out.delta_text);
  }
  if (auto e = value.find("error"); e != value.end() && e->is_object()) {
    take_string(*e, "message", out.has_error_message, out.error_message);
  }
  return true;
}

}  // namespace mentovo
