// Titles to file names, and the character filters pages' text goes through.

#include <gtest/gtest.h>

#include <string>

#include "create/creation_files.hpp"
#include "util/text_filters.hpp"

namespace mentovo {
namespace {

// Checks string functions by tables, where a row holds an input and the exact text it must give,
// so changing a rule means changing its row. creation_file_name is tested with short titles and
// then with titles past its length limit. The filters share one table, which picks the function by
// a label and passes the row's limit.
TEST(CreationFileName, TitlesBecomeSafeNames) {
  struct Case {
    std::string title, name;
  } cases[] = {
      {"ab/cd:ef?gh", "ab cd ef gh"},
      {"  ...Report.  ", "Report"},
      {"\xF0\x9F\x98\x80!?", "Mentovo creation"},  // emoji and punctuation only
      {"", "Mentovo creation"},
      {"aux", "aux file"},
      {"Nul", "Nul file"},
      {"com7", "com7 file"},
      {"LPT0", "LPT0 file"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"com", "com"},
      {"R\xC3\xA9sum\xC3\xA9 (v2)_final", "R\xC3\xA9sum\xC3\xA9 (v2)_final"},
      {"a\tb\n\nc", "a b c"},
      {"../../etc/passwd", "etc passwd"},
  };
  for (const auto& c : cases) EXPECT_EQ(creation_file_name(c.title), c.name) << c.title;
}

TEST(CreationFileName, LongTitlesAreCutToSixtyCharacters) {
  std::string title(59, 'a');
  title += " ";
  title += std::string(40, 'b');
  // The cut comes before the last trim: the first sixty characters are 59 letters and a blank, and
  // the blank must not end the name.
  EXPECT_EQ(creation_file_name(title), std::string(59, 'a'));  // the blank at 60 trimmed
  // Code points, not bytes: sixty CJK characters stay whole.
  std::string cjk;
  // Each character takes three bytes in UTF-8, so 70 make 210 bytes and the 60 kept make 180.
  for (int i = 0; i < 70; ++i) cjk += "\xE6\xBC\xA2";
  EXPECT_EQ(creation_file_name(cjk).size(), 60u * 3);
}

// The limit counts characters kept, not bytes or characters read: "a-b-c-d" with limit 3 gives
// "abc".
TEST(TextFilters, KeepWhatEachRuleAllowsUpToTheLimit) {
  struct Case {
    const char* filter;
    std::string in;
    std::size_t limit;
    std::string out;
  } cases[] = {
      {"printable", "a\tb\nc", 10, "abc"},
      {"printable",
       "a\xC2\x85"
       "b\x7F"
       "c",
       10, "abc"},  // C1 control and DEL
      {"lines", "a\tb\r\nc", 10, "ab\nc"},
      {"lines", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
      {"alnum", "a-b-c-d", 3, "abc"},
      {"alnum",
       "\xC3\xA9"
       "1x",
       5, "1x"},
      {"date", "2026-12-17T10", 10, "2026-12-17"},
      {"export_name", "a/b:c?.exe", 80, "abc.exe"},
      {"export_name", "R\xC3\xA9sum\xC3\xA9 1", 80, "R\xC3\xA9sum\xC3\xA9 1"},
      {"export_folder", "R\xC3\xA9sum\xC3\xA9 1", 30, "Rsum 1"},
      {"export_folder", "../x", 30, "x"},
  };
  for (const auto& c : cases) {
    const std::string f = c.filter;
    // A label that matches no earlier name runs export_folder_filter, so a new filter needs its
    // own branch here.
    std::string got = f == "printable"     ? keep_printable(c.in, c.limit)
                      : f == "lines"       ? keep_printable_lines(c.in, c.limit)
                      : f == "alnum"       ? keep_ascii_alnum(c.in, c.limit)
                      : f == "date"        ? keep_date_chars(c.in, c.limit)
                      : f == "export_name" ? export_name_filter(c.in, c.limit)
                                           : export_folder_filter(c.in, c.limit);
    EXPECT_EQ(got, c.out) << f << " of " << c.in;
  }
  EXPECT_EQ(creation_name_filter("a.b/c"), "a b c");
}

}  // namespace
}  // namespace mentovo
