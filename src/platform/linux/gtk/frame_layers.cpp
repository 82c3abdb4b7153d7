/*
 * Keeps drawn parts of a picture as images the size of the frame, so that later frames only copy
 * or turn them. Each frame first calls fit, which drops the layers when the tag, matrix, size or
 * scale has changed; layer then draws a missing one on first use. copy and turn work pixel for
 * pixel, outside the caller's transformation.
 */
#include "platform/linux/gtk/frame_layers.hpp"

namespace mentovo {
namespace {

// Exact comparison is enough: a tiny difference costs one redraw.
bool same(const cairo_matrix_t& a, const cairo_matrix_t& b) {
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 &&
         a.y0 == b.y0;
}

// (x, y) of cr's user space in the space of its identity transformation.
void to_plain(cairo_t* cr, double& x, double& y) { cairo_user_to_device(cr, &x, &y); }

}  // namespace

bool FrameLayers::fit(cairo_t* cr, const std::string& tag) {
  cairo_surface_t* target = cairo_get_target(cr);
  // Cleared first, so that after a failed fit layer draws nothing new.
  target_ = nullptr;
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (tag != tag_ || !same(matrix, matrix_) || width != width_ || height != height_ ||
      sx != scale_x_ || sy != scale_y_) {
    for (auto& layer : layers_) layer.reset();
    tag_ = tag;
    matrix_ = matrix;
    width_ = width;
    height_ = height;
    scale_x_ = sx;
    scale_y_ = sy;
  }
  target_ = target;
  return true;
}

cairo_surface_t* FrameLayers::layer(int index, cairo_format_t format,
                                    const std::function<void(cairo_t*)>& draw) {
  auto& kept = layers_.at(static_cast<std::size_t>(index));
  if (kept || target_ == nullptr) return kept.get();
  kept.reset(cairo_surface_create_similar_image(target_, format, width_, height_));
  // A similar image does not inherit the target's device scale.
  cairo_surface_set_device_scale(kept.get(), scale_x_, scale_y_);
  cairo_t* cr = cairo_create(kept.get());
  // With the frame's own matrix, the callback draws in the caller's units and lands on the same
  // pixels.
  cairo_set_matrix(cr, &matrix_);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(kept.get());
  return kept.get();
}

void FrameLayers::copy(cairo_t* cr, cairo_surface_t* layer, double x, double y, double scale) {
  // The fixed point must be converted while the caller's matrix is still in force.
  to_plain(cr, x, y);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (scale != 1) {
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -x, -y);
  }
  cairo_set_source_surface(cr, layer, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Only the mask turns; the source stays in place, so a gradient keeps its direction while the
// shape moves through it.
void FrameLayers::turn(cairo_t* cr, cairo_surface_t* source, cairo_surface_t* mask, double x,
                       double y, double radians) {
  to_plain(cr, x, y);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_t* turned = cairo_pattern_create_for_surface(mask);
  // A pattern's matrix maps the frame onto the mask: the other way round.
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, x, y);
  // For a quarter turn, the frame's point below the centre reads the mask's point to the right of
  // it.
  cairo_matrix_rotate(&m, -radians);
  cairo_matrix_translate(&m, -x, -y);
  cairo_pattern_set_matrix(turned, &m);
  cairo_mask(cr, turned);
  cairo_pattern_destroy(turned);
  cairo_restore(cr);
}

}  // namespace mentovo
