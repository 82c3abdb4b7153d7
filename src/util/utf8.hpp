#pragma once
// Unicode-aware text helpers. Lengths count code points; nothing here ever
// splits a character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo::utf8 {

bool is_valid(std::string_view text);

// Number of code points of valid UTF-8 text.
std::size_t length(std::string_view text);

// The first `max_chars` code points.
std::string cut(std::string_view text, std::size_t max_chars);

// Full Unicode lower case.
std::string lower(std::string_view text);

// Without Unicode White_Space at both ends.
std::string trim(std::string_view text);

// Pieces between runs of Unicode White_Space, empty pieces dropped.
std::vector<std::string> split_words(std::string_view text);

// Text with invalid sequences replaced by U+FFFD.
std::string make_valid(std::string_view text);

// Code points; invalid sequences become U+FFFD.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view chars);
// Appends one code point's UTF-8 bytes.
void append(std::string& out, char32_t c);

// A letter or a number in the Unicode sense; combining marks count, so that
// words of scripts that write vowels as marks stay whole.
bool is_alphanumeric(char32_t c);

bool is_white_space(char32_t c);

}  // namespace mentovo::utf8
