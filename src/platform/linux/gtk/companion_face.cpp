/*
 * Animates and paints a round face with two rings, eyes and a five-bar mouth. advance carries the
 * state on to a given time and returns the delay to the next frame; draw reads that state and
 * changes nothing but the kept layers, so a frame can be painted again at will. Shapes are laid
 * out in a square of 120 units centred on (60, 60), then scaled to the asked size. On an image
 * surface the body, the rings and the steady aura are kept as layers and reused; on other targets
 * they are drawn afresh.
 */
#include "platform/linux/gtk/companion_face.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace mentovo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOpenAt = 0.06;  // above it the mouth bars open
constexpr double kQuiet = 0.004;  // below it the mouth is shut
constexpr int kRestPace = 200;    // ms between frames at rest
constexpr int kTalkingPace = 16;  // a display frame while talking
constexpr double kBlinkMs = 110;

struct Rgb {
  double r, g, b;
};

// Splits 0xRRGGBB into cairo's 0..1 channels: 0xFF6AD5 gives 1, 106/255 and 213/255.
constexpr Rgb hex(unsigned v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

using Stops = std::array<Rgb, 5>;
constexpr Stops kListening{hex(0xFFFFFF), hex(0xFFC2EF), hex(0xFF6AD5), hex(0xC2349A),
                           hex(0x5A0D44)};
constexpr Stops kActing{hex(0xFFFFFF), hex(0xFFE2A8), hex(0xFFB45A), hex(0xE2702A), hex(0x5B260C)};
constexpr Stops kOther{hex(0xFFFFFF), hex(0xA6F1FF), hex(0x7FA6FF), hex(0x8A63FF), hex(0x2A1470)};
constexpr Rgb kInk = hex(0x1A1240);
constexpr Rgb kRingFrom = hex(0x40D4FF);
constexpr Rgb kRingTo = hex(0xB05BFF);

// Moods without a palette of their own, such as idle, thinking and happy, share kOther.
const Stops& body_stops(const std::string& mood) {
  if (mood == "listening") return kListening;
  if (mood == "acting") return kActing;
  return kOther;
}

// Seconds the front ring takes for one turn. The mood is tested before talking, so a face that
// talks while thinking keeps its 0.9 s.
double ring_seconds(const std::string& mood, bool talking) {
  if (mood == "thinking") return 0.9;
  if (mood == "acting") return 1.4;
  if (mood == "listening" || talking) return 3.4;
  return 8;
}

// A negative per_turn turns backwards; fmod keeps the sign, so the result lies between -360 and
// 360. From 350 degrees, 0.1 s at 0.9 s a turn adds 40 and gives 30.
double turned(double degrees, double elapsed, double per_turn) {
  if (!(elapsed > 0) || per_turn == 0) return degrees;
  return std::fmod(degrees + elapsed / per_turn * 360, 360);
}

double eye_height(const std::string& mood, bool blinking) {
  if (blinking) return 1.4;
  if (mood == "acting") return 6;
  if (mood == "listening") return 14;
  return 12;
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  // Shapes are gathered in one path before the fill; without a new sub-path cairo would join them
  // with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A dashed ring turned by `degrees`, its pattern stretched to fill the
// circle a whole number of times, as the pages draw it. Its dashes never
// overlap, so the paint's own alpha fades it at the cost of one stroke.
void dashed_ring(cairo_t* cr, cairo_pattern_t* paint, double radius, double width, double degrees,
                 std::array<double, 2> dashes, double drawn_length) {
  // drawn_length must be a whole multiple of the two dashes' sum, or the pattern breaks where the
  // circle closes. The front ring's 230 + 97 fills 327 once; the back ring's 60 + 40 fills 300
  // three times.
  const double stretch = 2 * kPi * radius / drawn_length;
  const double pattern[2] = {dashes[0] * stretch, dashes[1] * stretch};
  const double start = degrees * kPi / 180;
  cairo_save(cr);
  cairo_set_dash(cr, pattern, 2, 0);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source(cr, paint);
  cairo_new_path(cr);
  cairo_arc(cr, 60, 60, radius, start, start + 2 * kPi);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The gradient is fixed to the square, so the colours stay in place while the dashes turn through
// them.
cairo_pattern_t* ring_paint(double alpha) {
  cairo_pattern_t* paint = cairo_pattern_create_linear(8, 8, 112, 112);
  cairo_pattern_add_color_stop_rgba(paint, 0, kRingFrom.r, kRingFrom.g, kRingFrom.b, alpha);
  cairo_pattern_add_color_stop_rgba(paint, 1, kRingTo.r, kRingTo.g, kRingTo.b, alpha);
  return paint;
}

void draw_aura(cairo_t* cr, const Rgb& colour, double scale, double alpha) {
  cairo_pattern_t* aura = cairo_pattern_create_radial(60, 60, 0, 60, 60, 58 * scale);
  // Cairo holds the first stop's colour inside it, so the fade starts at 0.55 of the radius: 31.9
  // units at scale 1, hidden behind the body's 42.
  cairo_pattern_add_color_stop_rgba(aura, 0.55, colour.r, colour.g, colour.b, 0.45 * alpha);
  cairo_pattern_add_color_stop_rgba(aura, 1, colour.r, colour.g, colour.b, 0);
  cairo_set_source(cr, aura);
  cairo_arc(cr, 60, 60, 58 * scale, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(aura);
}

void draw_body(cairo_t* cr, const Stops& stops) {
  // The highlight sits up and left of the centre. The body's farthest point is about 57.9 units
  // from it, within the gradient's 60.48.
  cairo_pattern_t* body = cairo_pattern_create_radial(51.6, 46.56, 0, 51.6, 46.56, 60.48);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    cairo_pattern_add_color_stop_rgb(body, i / 4.0, stops[i].r, stops[i].g, stops[i].b);
  }
  cairo_set_source(cr, body);
  cairo_arc(cr, 60, 60, 42, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(body);
}

void front_ring(cairo_t* cr, cairo_pattern_t* paint, double degrees) {
  dashed_ring(cr, paint, 52, 3.2, degrees, {230, 97}, 327);
}

void back_ring(cairo_t* cr, cairo_pattern_t* paint, double degrees) {
  dashed_ring(cr, paint, 47, 1.2, degrees, {60, 40}, 300);
}

void draw_rings(cairo_t* cr, double front, double back) {
  cairo_pattern_t* paint = ring_paint(1);
  front_ring(cr, paint, front);
  cairo_pattern_destroy(paint);
  paint = ring_paint(0.7);
  back_ring(cr, paint, back);
  cairo_pattern_destroy(paint);
}

// The rings' layers: their colouring over the whole frame, and each ring's
// dashes unturned, through which it is painted.
enum Layer { kAura, kBody, kRingPaint, kFrontRing, kBackRing };

void paint_rings(cairo_t* cr) {
  cairo_pattern_t* paint = ring_paint(1);
  cairo_set_source(cr, paint);
  cairo_paint(cr);
  cairo_pattern_destroy(paint);
}

void front_ring_dashes(cairo_t* cr) {
  cairo_pattern_t* ink = cairo_pattern_create_rgba(0, 0, 0, 1);
  front_ring(cr, ink, 0);
  cairo_pattern_destroy(ink);
}

// An A8 layer keeps alpha alone, so the back ring's fade must be in its mask: the paint layer is
// opaque and shared by both rings.
void back_ring_dashes(cairo_t* cr) {
  cairo_pattern_t* ink = cairo_pattern_create_rgba(0, 0, 0, 0.7);
  back_ring(cr, ink, 0);
  cairo_pattern_destroy(ink);
}

}  // namespace

// The second modulo keeps times before the epoch in range. With a pace of 200, 1234 is 34 into its
// beat and gives 166; a time exactly on a beat gives 200, never 0.
int until_beat(std::int64_t wall_ms, int pace) {
  const std::int64_t into = ((wall_ms % pace) + pace) % pace;
  return static_cast<int>(pace - into);
}

CompanionFace::CompanionFace(std::uint32_t seed) : random_(seed == 0 ? 1 : seed) {}

// From 0 to 1, both ends included.
double CompanionFace::uniform() {
  return static_cast<double>(random_() - random_.min()) / (random_.max() - random_.min());
}

// Goes by the smoothed level, not the look's mouth, so it lags a change by a frame or more.
bool CompanionFace::talking() const { return level_ > kOpenAt; }

void CompanionFace::blink_and_glance(double ms) {
  // The next blink is counted from this one's start, 2.6 to 6.4 s on, so the eyes have long
  // reopened by then.
  if (ms >= blink_at_) {
    blink_at_ = ms + 2600 + uniform() * 3800;
    blinking_ = true;
    reopen_at_ = ms + kBlinkMs;
  } else if (blinking_ && ms >= reopen_at_) {
    blinking_ = false;
  }
  if (ms >= glance_at_) {
    glance_at_ = ms + 1800 + uniform() * 2600;
    // About two glances in three return to the middle; the others move the eyes up to 3 units
    // sideways and 2 up or down.
    if (uniform() < 0.65) {
      glance_x_ = glance_y_ = 0;
    } else {
      glance_x_ = (uniform() * 2 - 1) * 3;
      glance_y_ = (uniform() * 2 - 1) * 2;
    }
  }
}

int CompanionFace::advance(double ms) {
  const double target = std::clamp(look_.mouth, 0.0, 1.0);
  // Half the remaining way each frame: towards 1 the level goes 0.5, 0.75, 0.875. Halving alone
  // would hardly reach 0, so kQuiet cuts off the tail. A negative mouth counts as 0.
  const double next = level_ + (target - level_) / 2;
  level_ = next < kQuiet ? 0 : next;
  if (look_.still) {
    // Marks the clock as stopped, so that the time spent still is not added as one jump when the
    // face moves again.
    last_ms_ = -1;
    seconds_ = 0;
    blinking_ = false;
    return -1;
  }
  // On the first moving frame the due times may be 0 or long past; without new ones the face would
  // blink at once.
  if (last_ms_ < 0) {
    blink_at_ = ms + 2600 + uniform() * 3800;
    glance_at_ = ms + 1800 + uniform() * 2600;
  }
  const double elapsed = last_ms_ < 0 ? 0 : (ms - last_ms_) / 1000;
  last_ms_ = ms;
  seconds_ += elapsed;
  wobble_ = (wobble_ + 1) % 1000;
  const double turn = ring_seconds(look_.mood, talking());
  ring_ = turned(ring_, elapsed, turn);
  // Against the front ring and 1.6 times slower: 1.44 s a turn when thinking.
  back_ring_ = turned(back_ring_, elapsed, -turn * 1.6);
  blink_and_glance(ms);
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // The target counts as well as the level, so the fast pace starts with the first sound, before
  // the bars open.
  int delay = talking() || target > kQuiet ? kTalkingPace : until_beat(wall.count(), kRestPace);
  // The eyes must reopen on time even when the next resting beat comes later than the blink's 110
  // ms.
  if (blinking_) delay = std::min(delay, std::max(1, static_cast<int>(std::ceil(reopen_at_ - ms))));
  return delay;
}

void CompanionFace::draw(cairo_t* cr, double size) const {
  const Stops& stops = body_stops(look_.mood);
  const bool moving = !look_.still;
  cairo_save(cr);
  cairo_scale(cr, size / 120, size / 120);
  // After the scaling, since the layers are kept for the exact matrix. The mood is the tag because
  // the aura's and body's colours depend on it.
  const bool kept = layers_.fit(cr, look_.mood);

  // The aura: the body's middle colour fading out; listening, it pulses.
  if (moving && look_.mood == "listening") {
    // Runs from 0 to 1 and back every 1.1 s, growing the aura by up to 8% as it fades to 60%. The
    // changing shape rules out a kept layer.
    const double swell = (1 - std::cos(2 * kPi * seconds_ / 1.1)) / 2;
    draw_aura(cr, stops[2], 1 + 0.08 * swell, 1 - 0.4 * swell);
  } else if (kept) {
    FrameLayers::copy(cr,
                      layers_.layer(kAura, CAIRO_FORMAT_ARGB32,
                                    [&stops](cairo_t* c) { draw_aura(c, stops[2], 1, 1); }),
                      60, 60);
  } else {
    draw_aura(cr, stops[2], 1, 1);
  }

  if (kept) {
    cairo_surface_t* paint = layers_.layer(kRingPaint, CAIRO_FORMAT_ARGB32, paint_rings);
    FrameLayers::turn(cr, paint, layers_.layer(kFrontRing, CAIRO_FORMAT_A8, front_ring_dashes), 60,
                      60, ring_ * kPi / 180);
    FrameLayers::turn(cr, paint, layers_.layer(kBackRing, CAIRO_FORMAT_A8, back_ring_dashes), 60,
                      60, back_ring_ * kPi / 180);
  } else {
    draw_rings(cr, ring_, back_ring_);
  }

  // About 1.5% either way every 3.3 s, and up to 4% more with the voice.
  const double breath = moving ? 1 + 0.015 * std::sin(1.9 * seconds_) + 0.04 * level_ : 1;
  if (kept) {
    FrameLayers::copy(
        cr,
        layers_.layer(kBody, CAIRO_FORMAT_ARGB32, [&stops](cairo_t* c) { draw_body(c, stops); }),
        60, 60, breath);
  }
  // The eyes and mouth scale with the body about its centre. The kept body was given the breath by
  // copy, so only a fresh one is drawn under this matrix.
  cairo_translate(cr, 60, 60);
  cairo_scale(cr, breath, breath);
  cairo_translate(cr, -60, -60);
  if (!kept) draw_body(cr, stops);

  // The ink's shapes (the eyes, the mouth's bars) are filled together: each
  // fill costs more than its few pixels.
  cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
  double ex = glance_x_, ey = glance_y_;
  // A thinking face looks up and to the right, whatever the last glance was.
  if (look_.mood == "thinking") ex = 2, ey = -2.4;
  // Happy eyes are stroked arcs, which a blink does not change. The stroke empties the path, so
  // the fill below then covers the mouth alone.
  if (look_.mood == "happy") {
    for (double x : {46.0, 74.0}) {
      cairo_move_to(cr, x - 5 + ex, 63 + ey);
      cairo_rel_curve_to(cr, 10.0 / 3, -14.0 / 3, 20.0 / 3, -14.0 / 3, 10, 0);
    }
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  } else {
    const double h = eye_height(look_.mood, blinking_);
    for (double x : {46.0, 74.0}) {
      rounded_rect(cr, x - 4.5 + ex, 61 - h / 2 + ey, 9, h, std::min(4.5, h / 2));
    }
  }

  constexpr std::array<double, 5> kWeights{0.55, 0.85, 1, 0.85, 0.55};
  constexpr std::array<double, 5> kSmile{2.6, 0.9, 0, 0.9, 2.6};
  for (int i = 0; i < 5; ++i) {
    double height = 2.4, raise = kSmile[i];
    if (level_ > kOpenAt) {
      const double wobble = std::sin(wobble_ * 12.9898 + i * 78.233);
      // At level 1 the middle bar is between 9 and 14.5 units high. The sine differs by bar and
      // frame, so the bars do not move in step.
      height = 2.4 + 11 * level_ * kWeights[i] * (0.85 + 0.25 * wobble);
      raise = 0;
    }
    // Each bar is centred on its height, so it opens up and down alike; at rest the raised outer
    // bars make the smile.
    rounded_rect(cr, 60 + (i - 2) * 5 - 1.6, 80 - raise - height / 2, 3.2, height, 1.6);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace mentovo
