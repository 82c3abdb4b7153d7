/*
 * Checks the UTF-8 helpers, which work on characters where std::string works on bytes: cutting,
 * measuring, trimming, splitting, lower case and handling of invalid bytes.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace mentovo::utf8 {
namespace {

TEST(Utf8, CutCountsCharactersNotBytes) {
  EXPECT_EQ(cut("héllo wörld", 4), "héll");
  EXPECT_EQ(cut("日本語テキスト", 3), "日本語");
  EXPECT_EQ(cut("🎉🎉🎉", 2), "🎉🎉");
  EXPECT_EQ(cut("abc", 10), "abc");
  EXPECT_EQ(cut("", 3), "");
  // Four characters in 13 bytes: three of 3 bytes and one of 4.
  EXPECT_EQ(length("日本語🎉"), 4u);
}

TEST(Utf8, TrimUsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("\u00a0\t hi there \u3000\n"), "hi there");
  EXPECT_EQ(trim(" \u2003 "), "");
  EXPECT_EQ(trim("x"), "x");
}

TEST(Utf8, SplitWordsDropsEmptyPieces) {
  EXPECT_EQ(split_words("  one\ttwo\n\nthree\u00a0four "),
            (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_TRUE(split_words(" \n ").empty());
}

TEST(Utf8, LowerIsFullUnicode) { EXPECT_EQ(lower("ÜBER Straße ΣΟΦΙΑ"), "über straße σοφια"); }

TEST(Utf8, InvalidBytesAreReplacedNotKept) {
  EXPECT_FALSE(is_valid("a\xff"));
  EXPECT_EQ(make_valid("a\xff"
                       "b"),
            "a\uFFFD"
            "b");
  // The invalid byte counts as one character and is passed through, so a cut alone does not make
  // the text valid; make_valid does that.
  EXPECT_EQ(cut("a\xff"
                "bc",
                2),
            "a\xff");
}

}  // namespace
}  // namespace mentovo::utf8
