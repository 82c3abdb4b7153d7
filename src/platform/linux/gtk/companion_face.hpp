#pragma once
// The mascot's face beside the pointer, drawn by the program itself: the
// pages' face (ui/shared/avatar) in cairo, with the same moods, rings,
// breath, blinks, glances and mouth. A web view redraws a moving face at
// several times the cost, and its transparent window keeps copies of what
// moved.

#include <cstdint>
#include <random>
#include <string>

#include "platform/linux/gtk/frame_layers.hpp"

namespace mentovo {

struct FaceLook {
  std::string mood = "idle";
  double mouth = -1;  // the lip-sync level 0..1; below 0 the mouth smiles
  bool still = false;
};

class CompanionFace {
 public:
  explicit CompanionFace(std::uint32_t seed = 1);

  void set_look(const FaceLook& look) { look_ = look; }
  const FaceLook& look() const { return look_; }

  // Moves the face on to `ms` (a steady clock in milliseconds) and returns
  // the milliseconds to its next frame, or -1 when a still face needs none.
  int advance(double ms);
  // The face centred in a square of `size` pixels, over what `cr` holds.
  void draw(cairo_t* cr, double size) const;

  bool talking() const;
  double ring() const { return ring_; }
  double level() const { return level_; }
  bool blinking() const { return blinking_; }

 private:
  FaceLook look_;
  std::minstd_rand random_;
  double last_ms_ = -1;
  double seconds_ = 0;
  double ring_ = 0, back_ring_ = 0;
  double level_ = 0;
  bool blinking_ = false;
  double blink_at_ = 0, reopen_at_ = 0, glance_at_ = 0;
  double glance_x_ = 0, glance_y_ = 0;
  unsigned wobble_ = 0;
  // The aura, the body and the rings as the last frame placed them.
  mutable FrameLayers layers_;

  double uniform();
  void blink_and_glance(double ms);
};

// Milliseconds to the next frame of a face at rest: whole 200 ms beats of
// the wall clock, so that it draws in the same moment as the pages' faces.
int until_beat(std::int64_t wall_ms, int pace);

}  // namespace mentovo
