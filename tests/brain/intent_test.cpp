/*
 * Checks the functions that sort a request by its wording, and those that pull a title, search
 * query or code question out of a longer text. The yes-or-no functions are run over BoolCase
 * tables and the extracting ones over OptCase tables. Several cases use characters whose byte
 * length or lower-case form is unusual, because matching and cutting must work on characters.
 */
#include "brain/intent.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mentovo {
namespace {

struct BoolCase {
  const char* text;
  bool expected;
};

// The space after an opening is part of it: "open " matches, but "open" and "opened files" do not.
// Trailing blanks therefore must not be trimmed before matching.
TEST(Intent, DoIt) {
  const BoolCase cases[] = {
      {"Can you do my homework?", true},
      {"Open Spotify", true},
      {"opened files", false},
      {"  LAUNCH excel", true},
      {"\u3000start the timer", true},  // ideographic space is trimmed
      {"please open excel", false},     // openings only count at the start
      {"TAKE OVER from here", true},
      {"buka youtube", true},
      {"Do It For Me: book a table", true},
      {"open", false},
      {"open ", true},
      {"tell me about ovens", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wants_do_it(c.text), c.expected) << c.text;
}

// The phrase counts only at the start, after leading blanks, and not inside a longer question.
TEST(Intent, Think) {
  const BoolCase cases[] = {
      {"Think it through with me: should I buy a car?", true},
      {"Can you think it through?", false},
      {"  THINK IT THROUGH", true},
      {"think it throug", false},
      {"\u0130think it through", false},  // the dotted capital lowers to two characters
  };
  for (const auto& c : cases) EXPECT_EQ(wants_think(c.text), c.expected) << c.text;
}

// Drawing words are found anywhere, even inside another word: "a drawer" matches through "draw".
// Summary words are stricter about spelling, so "summarise" and "tldr" do not match.
TEST(Intent, DrawingAndSummary) {
  const BoolCase drawing[] = {
      {"How do I draw a chart", true},   {"a drawer", true},     {"3DFX cards", true},
      {"WHAT'S INSIDE a clock", true},   {"Lukis kucing", true}, {"what is a car", false},
      {"Draw and explain: gears", true},
  };
  for (const auto& c : drawing) EXPECT_EQ(wants_drawing(c.text), c.expected) << c.text;
  const BoolCase summary[] = {
      {"TL;DR this article", true}, {"Summarize this", true}, {"ringkaskan video", true},
      {"summarise it", false},      {"tldr", false},
  };
  for (const auto& c : summary) EXPECT_EQ(wants_summary(c.text), c.expected) << c.text;
}

// Needed for letters of more than one byte, which std::string's fill constructor cannot repeat.
std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// nullopt covers both no match and a match with no text left after it.
struct OptCase {
  std::string text;
  std::optional<std::string> expected;
};

// The counters "(12)", "(9+)" and "()" are removed, while "(new)" and the unclosed "(12 How" stay.
// Everything from the first YouTube ending onwards goes, whether it has a hyphen or an en dash,
// but the name must match in letter case.
TEST(Intent, YoutubeTitle) {
  const OptCase cases[] = {
      {"(12) How engines work - YouTube", "How engines work"},
      {"(new) How engines work - YouTube", "(new) How engines work"},
      {"(9+) Song - YouTube", "Song"},
      {"() Song - YouTube", "Song"},
      {"(3) - YouTube", std::nullopt},
      {"- YouTube", std::nullopt},
      {" - YouTube", std::nullopt},
      {"A - YouTube \u2013 YouTube", "A"},
      {"Caf\u00e9 \u2013 YouTube", "Caf\u00e9"},
      {"  Talk - YouTube - Google Chrome  ", "Talk"},
      {"Talk - youtube", std::nullopt},
      {"(12 How - YouTube", "(12 How"},
      {std::string(250, 'x') + " - YouTube", std::string(200, 'x')},
      {repeat("\u00e9", 250) + " - YouTube", repeat("\u00e9", 200)},  // characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(youtube_title(c.text), c.expected) << c.text;
}

// Colons and blanks after the opening are skipped in any mix, and the query keeps its letter case.
// With the Kelvin sign the opening takes 16 bytes but lowers to 14, so an offset measured in the
// lowered text would cut the original in the wrong place.
TEST(Intent, ResearchQuery) {
  const OptCase cases[] = {
      {"Research:   : solar panels", "solar panels"},
      {"Research:", std::nullopt},
      {"Research: ::: ", std::nullopt},
      {"SEARCH THE WEB FOR Best Laptops", "Best Laptops"},
      {"  search online for:Durian Prices  ", "Durian Prices"},
      {"Cari di internet harga minyak", "harga minyak"},
      {"LOO\u212a UP ONLINE Kelvin", "Kelvin"},  // Kelvin sign lowers to a one-byte k
      {"please research: cats", std::nullopt},
      {"research", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(research_query(c.text), c.expected) << c.text;
}

// The colon must follow "code" directly, which is why "codex:" fails.
TEST(Intent, CodeQuestion) {
  const OptCase cases[] = {
      {"CODE: fix my loop", "fix my loop"},
      {"  Code:\tsort this  ", "sort this"},
      {"code:", std::nullopt},
      {"code:   ", std::nullopt},
      {"codex: hi", std::nullopt},
      {"cod", std::nullopt},
      {"\u0421ode: hi", std::nullopt},  // Cyrillic Es is not ASCII C
  };
  for (const auto& c : cases) EXPECT_EQ(code_question(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace mentovo
