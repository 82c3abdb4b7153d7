/*
 * Keeps a running pace and warmth that each question blends and a reply's reading can nudge. The
 * question's tone is folded in first, the style is chosen from the new values, and the event and
 * prompt block are then made from one copy of them. Both roads change the values through
 * core.prefs.with, so a reply's nudge counts towards the style of the next question.
 */
#include "brain/brain_state.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "brain/tone.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Copy of what one question needs, taken in the same prefs call that blends, so the event and the
// prompt block agree even if the preferences change afterwards.
struct BrainTurn {
  std::string style;
  float pace = 0.0f;
  float warmth = 0.0f;
  bool on = false;
  bool challenge = false;
  bool checks = false;
};

// The shortest decimal of the 32-bit value, so 0.1925f is sent as 0.1925.
std::optional<double> shortest_double(float f) {
  if (!std::isfinite(f)) return std::nullopt;
  char buf[32];
  // to_chars writes no closing zero, so a string is built from the range up to res.ptr before
  // strtod reads it.
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

// +1, -1 or 0 for a read value: exact, lower case, untrimmed.
int read_direction(const json& read, const char* key, const char* up, const char* down) {
  auto it = read.find(key);
  if (it == read.end() || !it->is_string()) return 0;
  const auto& v = it->get_ref<const std::string&>();
  if (v == up) return 1;
  if (v == down) return -1;
  return 0;
}

}  // namespace

std::string brain_for_question(Core& core, std::string_view question) {
  const Tone signal = read_message_tone(question);
  BrainTurn turn = core.prefs.with([&](Config& c) {
    c.read_pace = blend_tone(c.read_pace, signal.pace);
    c.read_warmth = blend_tone(c.read_warmth, signal.warmth);
    return BrainTurn{choose_style(c.brain_style, c.read_pace, c.read_warmth),
                     c.read_pace,
                     c.read_warmth,
                     c.brain_on,
                     c.brain_challenge,
                     c.brain_checks};
  });
  if (!turn.on) return "";
  emit_brain(core, turn.style, shortest_double(turn.pace), shortest_double(turn.warmth));
  return brain_text(turn.style, turn.challenge, turn.checks);
}

void apply_reply_read(Core& core, const json& reply) {
  if (!reply.is_object()) return;
  auto it = reply.find("read");
  if (it == reply.end() || !it->is_object()) return;
  const int pace = read_direction(*it, "pace", "fast", "steady");
  const int warmth = read_direction(*it, "warmth", "warm", "cool");
  core.prefs.with([&](Config& c) {
    if (pace != 0) c.read_pace = nudge_tone(c.read_pace, pace);
    if (warmth != 0) c.read_warmth = nudge_tone(c.read_warmth, warmth);
  });
  // Reached even when neither direction was usable; the save also writes out what earlier
  // questions blended in.
  save_prefs_or_log(core);
}

}  // namespace mentovo
