#pragma once
// Text that something outside chose (a connector's tool names and
// descriptions, its error messages) made fit to show in a prompt or a page.

#include <cstddef>
#include <string>
#include <string_view>

namespace mentovo {

// True for a character that is invisible or moves the text around it when
// shown: C0 and C1 controls, DEL, and Unicode format characters
// (bidirectional controls, zero-width characters, soft hyphen, tags).
bool is_hidden_char(char32_t c);

// One line of at most `max_chars` characters: invalid bytes replaced, line
// breaks, tabs and other controls turned into blanks, format characters
// dropped, runs of white space made one blank, both ends trimmed.
std::string one_line_text(std::string_view text, std::size_t max_chars);

}  // namespace mentovo
