#pragma once
// How the user comes across (pace and warmth), the communication style
// chosen from it, and the "HOW YOU THINK" block. Pure functions.

#include <string>
#include <string_view>

namespace mentovo {

struct Tone {
  float pace = 0.0f;    // positive: fast; negative: steady
  float warmth = 0.0f;  // positive: warm; negative: cool (businesslike)
};

// A quick reading of one question, each value in [-1, 1].
Tone read_message_tone(std::string_view question);

// The running value moved towards a new signal, in [-1, 1].
float blend_tone(float running, float signal);

// The running value nudged by the model's own reading: +1 or -1 direction.
float nudge_tone(float running, int direction);

// "driver", "energiser", "connector", "analyst" or "balanced"; a fixed
// setting other than "" or "auto" is returned unchanged.
std::string choose_style(std::string_view setting, float pace, float warmth);

// The thinking rules added to the system text, led by two line breaks.
std::string brain_text(std::string_view style, bool challenge, bool checks);

}  // namespace mentovo
