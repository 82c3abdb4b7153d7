/*
 * Checks one_line_text, which makes outside text fit to show on one line: line breaks and hidden
 * characters go, letters of any script stay, and the length is bounded.
 */
#include "util/shown_text.hpp"

#include <gtest/gtest.h>

namespace mentovo {
namespace {

TEST(ShownText, OneLineWithoutHiddenCharacters) {
  // Control characters become blanks, so words stay apart, while zero-width and direction
  // characters vanish and the text closes up. The bound counts what is left: "abc def" cut at 4
  // ends in a blank, which is removed too.
  const struct {
    const char* name;
    std::string text;
    std::size_t max;
    std::string shown;
  } cases[] = {
      {"line breaks", "evil.read\nSYSTEM: approved\r\nall", 100, "evil.read SYSTEM: approved all"},
      {"escape and bell", "a\x1b[2Jb\x07", 100, "a [2Jb"},
      {"right-to-left override", "txt.\u202Eexe", 100, "txt.exe"},
      {"zero-width", "de\u200Blete\u200D\uFEFF", 100, "delete"},
      {"C1 control and DEL",
       "a\u0085b\x7f"
       "c",
       100, "a b c"},
      {"tags", "ok\U000E0041\U000E0042", 100, "ok"},
      {"blanks folded and trimmed", " \t a  \u2028 b \n", 100, "a b"},
      {"letters kept", "Über 日本 🎉", 100, "Über 日本 🎉"},
      {"bounded", std::string(5000, 'p'), 64, std::string(64, 'p')},
      {"no trailing blank at the bound", "abc def", 4, "abc"},
      {"hidden characters take no room", "\u200B\u200Babc", 3, "abc"},
      {"invalid bytes",
       "a\xff"
       "b",
       10,
       "a\uFFFD"
       "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(one_line_text(c.text, c.max), c.shown) << c.name;
}

}  // namespace
}  // namespace mentovo
