#pragma once
// Character filters for text that arrives from the pages before it reaches a
// prompt, a file name or a request. Limits count kept characters (code
// points); dropped characters do not count. None of them trims.

#include <cstddef>
#include <string>
#include <string_view>

namespace mentovo {

// Everything but the C0 and C1 controls and DEL (so tabs and newlines go).
std::string keep_printable(std::string_view text, std::size_t limit);
// As keep_printable, but newlines stay.
std::string keep_printable_lines(std::string_view text, std::size_t limit);
std::string keep_ascii_alnum(std::string_view text, std::size_t limit);
// ASCII digits and "-".
std::string keep_date_chars(std::string_view text, std::size_t limit);
// Letters, digits, blank, "-", "_", "(", ")"; every other character becomes a
// blank, so the text keeps its length.
std::string creation_name_filter(std::string_view text);
// Letters, digits, blank, "-", "_", ".", "(", ")".
std::string export_name_filter(std::string_view text, std::size_t limit);
// ASCII letters, ASCII digits and blank.
std::string export_folder_filter(std::string_view text, std::size_t limit);

}  // namespace mentovo
