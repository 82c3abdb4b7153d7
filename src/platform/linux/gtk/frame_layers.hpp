#pragma once
// Parts of a drawing that stay the same from frame to frame, drawn once and
// then copied, turned or scaled onto each frame: a gradient or a dashed ring
// drawn afresh costs more than copying the whole frame. A layer fits only
// the frame it was drawn for (the same transformation on a target of the
// same size and scale), so a plain copy lands pixel for pixel.

#include <cairo.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace mentovo {

class FrameLayers {
 public:
  static constexpr int kCount = 5;

  // Forgets the layers unless they fit cr's transformation and target and
  // were drawn for `tag`. False when the target cannot keep layers (it is
  // no image); the caller then draws everything itself.
  bool fit(cairo_t* cr, const std::string& tag);
  // Layer `index` (below kCount), drawn by `draw` the first time it is
  // asked for since fit() forgot it; `draw` gets cr's transformation.
  cairo_surface_t* layer(int index, cairo_format_t format,
                         const std::function<void(cairo_t*)>& draw);

  // Paints `layer` onto cr, scaled by `scale` about the user-space point
  // (x, y): with a scale of 1, pixel for pixel.
  static void copy(cairo_t* cr, cairo_surface_t* layer, double x, double y, double scale = 1);
  // Paints `source` (a layer) through `mask` (a layer) turned by `radians`
  // about the user-space point (x, y).
  static void turn(cairo_t* cr, cairo_surface_t* source, cairo_surface_t* mask, double x, double y,
                   double radians);

 private:
  struct Drop {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  std::string tag_;
  cairo_matrix_t matrix_{};
  int width_ = 0, height_ = 0;
  double scale_x_ = 0, scale_y_ = 0;
  cairo_surface_t* target_ = nullptr;  // borrowed, for the surfaces' kind
  std::array<std::unique_ptr<cairo_surface_t, Drop>, kCount> layers_;
};

}  // namespace mentovo
