// One frame of the mascot beside the pointer, as the program draws it at
// rest: the face advanced by a beat and drawn on a clear square of the
// window's size.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "platform/linux/gtk/companion_face.hpp"

namespace {

void draw_frames(benchmark::State& state, const mentovo::FaceLook& look) {
  const double size = static_cast<double>(state.range(0));
  const int side = static_cast<int>(size * 1.25) + 1;
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  mentovo::CompanionFace face;
  face.set_look(look);
  double ms = 0;
  for (auto _ : state) {
    face.advance(ms += 200);
    cairo_t* cr = cairo_create(frame);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, (side - size) / 2, (side - size) / 2);
    face.draw(cr, size);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
  }
  cairo_surface_destroy(frame);
}

void BM_FaceAtRest(benchmark::State& state) { draw_frames(state, {"idle", -1, false}); }
void BM_FaceListening(benchmark::State& state) { draw_frames(state, {"listening", -1, false}); }

}  // namespace

BENCHMARK(BM_FaceAtRest)->Arg(32)->Arg(64);
BENCHMARK(BM_FaceListening)->Arg(32);
