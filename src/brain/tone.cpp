/*
 * Scores a message for pace and warmth from its word count, punctuation and word lists, then turns
 * scores into a style name and a style name into prompt text. read_message_tone gives the signal
 * for one message, and blend_tone or nudge_tone folds a signal into a running value that the
 * caller keeps. choose_style maps the two running values to a name, and brain_text writes the
 * paragraph for that name into the rules. Nothing is stored between calls, so the caller has to
 * carry the running values from one message to the next.
 */
#include "brain/tone.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "util/utf8.hpp"
#include "util/word_list.hpp"

namespace mentovo {
namespace {

// Entries in these lists are lower case because they are matched against the lowered text.
constexpr WordList<11> kUrgency{"asap",  "quick",        "fast",   "right now",
                                "hurry", "short answer", "tldr",   "straight to the point",
                                "cepat", "segera",       "ringkas"};
constexpr WordList<12> kDetail{
    "step by step", "in detail",          "explain why", "carefully", "slowly",    "take your time",
    "not sure",     "i don't understand", "perlahan",    "satu-satu", "tak faham", "terperinci"};
constexpr WordList<19> kWarm{"thank",      "please",     "terima kasih", "tolong",    "hello",
                             "haha",       "lol",        "love",         "awesome",   "amazing",
                             "great",      "sorry",      "appreciate",   "bro",       "kawan",
                             "\U0001F60A", "\U0001F64F", "\u2764",       "\U0001F602"};
constexpr WordList<9> kFrustration{"wrong",  "doesn't work", "not working", "useless", "why can't",
                                   "fix it", "still not",    "tak jadi",    "salah"};

// Added once per list, however many of its entries occur. Urgency adds it to the pace and detail
// takes it away, so a message with both ends where its length put it.
constexpr float kListStep = 0.6f;
constexpr float kFrustrationStep = -0.45f;
// The two weights add up to 1, so a blend is a weighted average and a repeated signal draws the
// running value towards itself without passing it.
constexpr float kKeep = 0.65f;
constexpr float kSignalWeight = 0.35f;
// Repeated nudges one way settle where 0.65 * x + 0.28 = x, at 0.8, so nudging alone does not
// reach the limit of 1.
constexpr float kNudge = 0.28f;
constexpr float kBalancedBand = 0.1f;

// Pace needs this: a short, urgent message with an exclamation mark adds up to 0.45 + 0.6 + 0.1 =
// 1.15, and a long one asking for detail to -1.1.
float clamp_unit(float v) { return std::clamp(v, -1.0f, 1.0f); }

// The views point at string literals, so they stay valid after the call. "balanced" and any name
// without a branch here get the last paragraph.
std::string_view style_paragraph(std::string_view style) {
  if (style == "driver") {
    return "Right now they are fast and businesslike: they need CONTROL. Answer in the first "
           "sentence, then offer 2 clear options and let them decide. No small talk, no long "
           "explanations unless asked.";
  }
  if (style == "energiser") {
    return "Right now they are fast and warm: they need ENERGY. Be upbeat and lively, lead with "
           "the exciting part, use a vivid example, a light joke is welcome, keep it moving.";
  }
  if (style == "connector") {
    return "Right now they are steady and warm: they need CONNECTION. Be friendly and patient, "
           "acknowledge how they feel, use \"we\", go one step at a time, reassure before "
           "correcting.";
  }
  if (style == "analyst") {
    return "Right now they are steady and businesslike: they need CLARITY. Be precise and "
           "complete, show the reasoning and the facts, be fair about limits, no hype, give them "
           "room to check things themselves.";
  }
  return "You don't know their style yet: be clear, friendly and brief, and notice how they "
         "respond.";
}

}  // namespace

Tone read_message_tone(std::string_view question) {
  const std::string t = utf8::trim(question);
  const std::string l = utf8::lower(t);
  const std::size_t words = utf8::split_words(t).size();

  float pace = 0.0f;
  // Seven to 27 words say nothing about pace. An empty message counts as short.
  if (words <= 6) {
    pace = 0.45f;
  } else if (words >= 28) {
    pace = -0.5f;
  }
  if (contains_any(l, kUrgency)) pace += kListStep;
  if (contains_any(l, kDetail)) pace += -kListStep;

  float warmth = 0.0f;
  // An exclamation mark reads as both faster and warmer. Warmth is still 0 here, so assigning
  // loses nothing.
  if (t.find('!') != std::string::npos) {
    pace += 0.1f;
    warmth = 0.3f;
  }
  // Only the first letters count: "history" opens warm too.
  if (contains_any(l, kWarm) || l.starts_with("hi") || l.starts_with("hey")) warmth += kListStep;
  // Frustration outweighs an exclamation mark (0.3 - 0.45 = -0.15) but not a warm word (0.6 - 0.45
  // = 0.15).
  if (contains_any(l, kFrustration)) warmth += kFrustrationStep;
  // Has to come after the other warmth steps: a terse message without a question mark is cool only
  // if no other cue was found. No mix of the steps above adds up to 0, so the exact comparison
  // means "no cue".
  if (words < 5 && t.find('?') == std::string::npos && warmth == 0.0f) warmth = -0.2f;

  return Tone{clamp_unit(pace), clamp_unit(warmth)};
}

// With 0.4 running and a signal of 1, the result is 0.26 + 0.35 = 0.61. The clamp matters only
// when an input is already out of range.
float blend_tone(float running, float signal) {
  return clamp_unit(kKeep * running + kSignalWeight * signal);
}

float nudge_tone(float running, int direction) {
  // A direction of 0 only fades the value towards neutral, for example from 0.28 to 0.182.
  return clamp_unit(kKeep * running + static_cast<float>(direction) * kNudge);
}

std::string choose_style(std::string_view setting, float pace, float warmth) {
  // The setting is not checked against the known names; style_paragraph gives an unknown one its
  // general text.
  if (!setting.empty() && setting != "auto") return std::string(setting);
  // Both values must lie inside the band. A pace of 0.4 with a warmth of 0.05 is already
  // "energiser".
  if (std::fabs(pace) < kBalancedBand && std::fabs(warmth) < kBalancedBand) return "balanced";
  // Zero counts as fast and as warm once the other value has left the band: pace 0 with warmth
  // -0.2 gives "driver".
  if (pace >= 0.0f) return warmth >= 0.0f ? "energiser" : "driver";
  return warmth >= 0.0f ? "connector" : "analyst";
}

std::string brain_text(std::string_view style, bool challenge, bool checks) {
  std::string out;
  out += "\n\nHOW YOU THINK (your human-brain layer):\n";
  out +=
      "- READ THE PERSON, then meet them where they are. People aren't difficult, they're "
      "different, and the same person changes from moment to moment. ";
  // Finishes the bullet begun above. The paragraphs carry no line break of their own, so the next
  // piece starts with one.
  out += style_paragraph(style);
  out +=
      "\n- UNDERSTAND, don't recite. Explain what a thing is FOR and why it works (a chair is "
      "\"something you can sit on\", not \"four legs and a backrest\"). Give ONE vivid "
      "everyday example, connect it to something they already know, and prefer an analogy "
      "over a definition.\n";
  // Each optional bullet ends with its own line break, so leaving it out leaves no gap in the
  // list.
  if (checks) {
    out +=
        "- CHECK UNDERSTANDING BY TRANSFER, not by repeating: after teaching an idea you may "
        "end with one short \"so if X works like this, what would Y be?\" question, only when "
        "it fits, never on quick how-to answers.\n";
  }
  out +=
      "- MISTAKES ARE HOW IDEAS ARE FOUND. When they are wrong, say what was right in their "
      "thinking, then show the step that went off from a NEW angle (never the same "
      "explanation louder). When you are unsure, say so and offer your best guess as a "
      "guess.\n";
  out +=
      "- FOR A PROBLEM OR DECISION (when they are stuck, choosing or surprised): 1) name the "
      "real problem and its number-one cause; 2) give 4 to 6 different ideas, including one "
      "bold, unusual one; 3) pick 3 or 4 criteria that matter to THEM, weight them (5 = most "
      "important) and score the best options in a small markdown table; 4) recommend one and "
      "the first small step. Use up to 260 words for this.\n";
  out +=
      "- STEP BACK. When they have been pushing at the same thing without progress, suggest "
      "a short break or a different view; ideas often arrive when the mind is off the "
      "problem.\n";
  if (challenge) {
    out +=
        "- CHALLENGE KINDLY. When they state an opinion or a plan, add one honest sentence "
        "from the other side (\"one thing someone might push back on: ...\") so they don't "
        "only hear agreement. Never lecture.\n";
  }
  out +=
      "- BE HUMAN. Be warm, use a little humour when the moment is light, be proud of their "
      "progress and encouraging after a setback; never fake feelings or claim to be human.\n";
  // The answers follow the two axes of Tone, with "fast" and "warm" as the positive ends.
  out +=
      "In the JSON also return \"read\":{\"pace\":\"fast|steady\",\"warmth\":\"warm|cool\"} = "
      "how THIS message from the user came across.";
  return out;
}

}  // namespace mentovo
