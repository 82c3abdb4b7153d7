/*
 * Sorts a question by fixed words, without asking a model. The yes-or-no tests lower-case the text
 * and look for phrases anywhere or at its start, while the extracting functions cut the wanted
 * part from the original text so its letter case survives. Those return nullopt both when the
 * opening is absent and when nothing follows it. No state is kept, so the tests can run in any
 * order.
 */
#include "brain/intent.hpp"

#include <array>
#include <cstddef>

#include "util/utf8.hpp"
#include "util/word_list.hpp"

namespace mentovo {
namespace {

// Compared with lower-cased text, so an entry with a capital letter would never match; the same
// holds for the other phrase lists here.
constexpr WordList<11> kDoItPhrases{
    "do it for me", "do this for me", "can you do",   "take over",   "for me please", "automate",
    "fill this",    "fill it",        "go ahead and", "do the rest", "you do it",
};
// The closing space keeps whole words apart: "open settings" matches, "opening hours" does not.
constexpr WordList<5> kDoItOpenings{"open ", "launch ", "start ", "go to ", "buka "};
// Some entries are stems: "visuali" stands for both the -ise and -ize spellings.
constexpr WordList<28> kDrawingWords{
    "draw",         "diagram",     "visuali",   "whiteboard",        "sketch",
    "3d",           "illustrat",   "animate",   "show me a picture", "graph of",
    "chart of",     "model of",    "episode",   "cinematic",         "documentary",
    "video lesson", "break down",  "breakdown", "take apart",        "exploded",
    "pecahkan",     "lukis",       "made of",   "what is inside",    "what's inside",
    "parts of",     "show me how", "tunjukkan",
};
constexpr WordList<5> kSummaryPhrases{"summarise this", "summarize this", "ringkaskan",
                                      "summary of this", "tl;dr"};
constexpr WordList<5> kResearchOpenings{"research:", "search the web for", "search online for",
                                        "look up online", "cari di internet"};
constexpr std::string_view kThinkOpening = "think it through";
constexpr std::string_view kCodeOpening = "code:";
constexpr std::string_view kVideoEndHyphen = " - YouTube";
constexpr std::string_view kVideoEndDash = " \u2013 YouTube";
constexpr std::size_t kVideoTitleChars = 200;

// The text from its first character that is not Unicode white space.
std::string_view trim_start(std::string_view text) {
  // The result is a view into the caller's text, not into this temporary copy, so it stays valid
  // as long as that text does.
  const std::string inner = utf8::trim(text);
  if (inner.empty()) return {};
  // White space cannot hold the first byte of a later character, so the
  // first occurrence is where the trimmed text begins.
  return text.substr(text.find(inner));
}

// The characters after the first `count` code points.
std::string_view after_chars(std::string_view text, std::size_t count) {
  // The size of the cut-off head is its length in bytes, which turns a count of characters into a
  // byte offset.
  return text.substr(utf8::cut(text, count).size());
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "(3) Title" or "(9+) Title": the counter a page puts before its title.
std::optional<std::string> without_counter(const std::string& head) {
  if (head.empty() || head[0] != '(') return head;
  std::size_t close = head.find(')');
  if (close == std::string::npos) return head;
  // One other character inside the brackets makes them part of the title: "(Live) Song" is
  // returned whole, "(9+) Song" becomes "Song".
  for (std::size_t i = 1; i < close; ++i) {
    if (!is_ascii_digit(head[i]) && head[i] != '+') return head;
  }
  std::string rest = utf8::trim(std::string_view(head).substr(close + 1));
  // A counter with nothing behind it is no title at all.
  if (rest.empty()) return std::nullopt;
  return rest;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool wants_do_it(std::string_view question) {
  const std::string l = utf8::lower(question);
  if (contains_any(l, kDoItPhrases)) return true;
  const std::string_view t = trim_start(l);
  // t is a view into l, so l has to outlive the loop below.
  for (std::string_view opening : kDoItOpenings) {
    if (t.starts_with(opening)) return true;
  }
  return false;
}

bool wants_think(std::string_view question) {
  return utf8::lower(trim_start(question)).starts_with(kThinkOpening);
}

bool wants_drawing(std::string_view question) {
  return contains_any(utf8::lower(question), kDrawingWords);
}

bool wants_summary(std::string_view question) {
  return contains_any(utf8::lower(question), kSummaryPhrases);
}

std::optional<std::string> youtube_title(std::string_view window_title) {
  const std::string t = utf8::trim(window_title);
  // The last match is taken, so a title that itself contains the ending keeps it. What follows the
  // ending is dropped too: "(3) Cats - YouTube - Browser" leaves "(3) Cats" here and "Cats" in the
  // end.
  std::size_t at = t.rfind(kVideoEndHyphen);
  if (at == std::string::npos) at = t.rfind(kVideoEndDash);
  if (at == std::string::npos) return std::nullopt;
  const std::string head = utf8::trim(std::string_view(t).substr(0, at));
  if (head.empty()) return std::nullopt;
  auto title = without_counter(head);
  if (!title) return std::nullopt;
  return utf8::cut(*title, kVideoTitleChars);
}

std::optional<std::string> research_query(std::string_view question) {
  const std::string q = utf8::trim(question);
  const std::string l = utf8::lower(q);
  // The first opening, at 9 bytes, is the shortest in the list. It must stay so, or a short
  // question with a shorter opening would be turned away here.
  if (q.size() < kResearchOpenings[0].size()) return std::nullopt;
  for (std::string_view opening : kResearchOpenings) {
    if (!l.starts_with(opening)) continue;
    // Lower-casing may change byte lengths (the Kelvin sign becomes "k"),
    // so the opening is skipped in q by characters, never by bytes of l.
    std::string rest = utf8::trim(after_chars(q, opening.size()));
    // Openings without a colon may be typed with one: "search the web for: cats" leaves ": cats",
    // and skipping the colon gives "cats".
    std::size_t colons = rest.find_first_not_of(':');
    rest = utf8::trim(colons == std::string::npos ? std::string_view{}
                                                  : std::string_view(rest).substr(colons));
    if (rest.empty()) return std::nullopt;
    return rest;
  }
  return std::nullopt;
}

std::optional<std::string> code_question(std::string_view question) {
  const std::string q = utf8::trim(question);
  // Also keeps q[i] in the loop below inside the string.
  if (q.size() < kCodeOpening.size()) return std::nullopt;
  // ASCII folding keeps every byte in place, so the opening can be skipped in q by bytes, unlike
  // in research_query.
  for (std::size_t i = 0; i < kCodeOpening.size(); ++i) {
    if (ascii_lower(q[i]) != kCodeOpening[i]) return std::nullopt;
  }
  std::string rest = utf8::trim(std::string_view(q).substr(kCodeOpening.size()));
  if (rest.empty()) return std::nullopt;
  return rest;
}

}  // namespace mentovo
