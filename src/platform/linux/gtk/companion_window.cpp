#include "platform/linux/gtk/companion_window.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/c_callback.hpp"
#include "platform/linux/gtk/x_window_id.hpp"

namespace mentovo {
namespace {

// Room around the face for the listening aura's swell and the breath.
constexpr double kRoom = 1.25;

gboolean on_tick(gpointer data) {
  run_from_c([data] { static_cast<CompanionWindow*>(data)->tick(); });
  return G_SOURCE_REMOVE;
}

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  run_from_c([data, cr] { static_cast<CompanionWindow*>(data)->draw(cr); });
  return TRUE;
}

double now_ms() { return static_cast<double>(g_get_monotonic_time()) / 1000; }

bool same_look(const FaceLook& a, const CompanionPlace& b) {
  return a.mood == b.mood && a.mouth == b.mouth && a.still == b.still;
}

}  // namespace

CompanionWindow::~CompanionWindow() {
  stop_frames();
  drop_frame_surface();
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

unsigned long CompanionWindow::xid() const {
  if (window_ == nullptr) return 0;
  GdkWindow* gdk = gtk_widget_get_window(window_);
  return gdk != nullptr ? x_window_id(gdk) : 0;
}

void CompanionWindow::report(const std::string& overlay, const CompanionPlace& place,
                             bool overlay_shown) {
  Report& r = reports_[overlay];
  r.place = place;
  r.overlay_shown = overlay_shown;
  if (place.shown) r.order = ++order_;
  update();
}

void CompanionWindow::overlay_shown(const std::string& overlay, bool shown) {
  auto it = reports_.find(overlay);
  if (it == reports_.end() || it->second.overlay_shown == shown) return;
  it->second.overlay_shown = shown;
  update();
}

void CompanionWindow::forget(const std::string& overlay) {
  if (reports_.erase(overlay) != 0) update();
}

// The latest report of a mascot on an overlay that is on the screen.
const CompanionWindow::Report* CompanionWindow::current() const {
  const Report* best = nullptr;
  for (const auto& [label, r] : reports_) {
    if (r.place.shown && r.overlay_shown && (best == nullptr || r.order > best->order)) best = &r;
  }
  return best;
}

void CompanionWindow::update() {
  const Report* r = current();
  if (r == nullptr) {
    if (window_ != nullptr) gtk_widget_hide(window_);
    stop_frames();
    return;
  }
  ensure_window();
  const bool new_look = !same_look(face_.look(), r->place);
  if (new_look) face_.set_look({r->place.mood, r->place.mouth, r->place.still});
  place_window(r->place);
  const bool was_hidden = !gtk_widget_get_visible(window_);
  if (was_hidden) gtk_widget_show(window_);
  // A new look (a mood, a mouth level) shows at once; else the frames go on
  // at their own pace.
  if (new_look || was_hidden || (timer_ == 0 && !r->place.still)) frame_now();
}

void CompanionWindow::ensure_window() {
  if (window_ != nullptr) return;
  // Unmanaged, like the overlays: a window manager's frame would take clicks.
  window_ = gtk_window_new(GTK_WINDOW_POPUP);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, "Qev");
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_TOOLTIP);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
    gtk_widget_set_visual(window_, visual);
  }
  gtk_widget_set_app_paintable(window_, TRUE);
  g_signal_connect(window_, "draw", G_CALLBACK(on_draw), this);
  gtk_widget_realize(window_);
  // An empty input shape lets every click through to what lies below.
  cairo_region_t* empty = cairo_region_create();
  gtk_widget_input_shape_combine_region(window_, empty);
  cairo_region_destroy(empty);
}

void CompanionWindow::place_window(const CompanionPlace& place) {
  const double f = std::max(1, gtk_widget_get_scale_factor(window_));
  const double size = std::clamp(place.size, 8.0, 256.0) / f;
  const int side = static_cast<int>(std::ceil(size * kRoom));
  if (side != side_) {
    side_ = side;
    gtk_widget_set_size_request(window_, side, side);
    gtk_window_resize(GTK_WINDOW(window_), side, side);
  }
  if (size != face_size_) {
    face_size_ = size;
    gtk_widget_queue_draw(window_);
  }
  gtk_window_move(GTK_WINDOW(window_), static_cast<int>(std::lround(place.x / f - side / 2.0)),
                  static_cast<int>(std::lround(place.y / f - side / 2.0)));
}

void CompanionWindow::stop_frames() {
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
}

void CompanionWindow::frame_now() {
  stop_frames();
  tick();
}

void CompanionWindow::tick() {
  timer_ = 0;
  if (window_ == nullptr) return;
  const int delay = face_.advance(now_ms());
  paint_now();
  if (delay >= 0) timer_ = g_timeout_add(static_cast<guint>(delay), on_tick, this);
}

// Straight onto the window, without waiting for GTK's next frame and its
// round of events: the window holds nothing but the face.
void CompanionWindow::paint_now() {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk == nullptr || !gtk_widget_get_mapped(window_)) return;
  cairo_surface_t* frame = render_frame();
  if (frame == nullptr) return;
  const cairo_rectangle_int_t all{0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk)};
  cairo_region_t* region = cairo_region_create_rectangle(&all);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(gdk, region);
  put_frame(gdk_drawing_context_get_cairo_context(context), frame);
  gdk_window_end_draw_frame(gdk, context);
  cairo_region_destroy(region);
}

void CompanionWindow::drop_frame_surface() {
  if (frame_ != nullptr) cairo_surface_destroy(frame_);
  frame_ = nullptr;
}

// Kept from frame to frame while the window's size and scale stay.
cairo_surface_t* CompanionWindow::frame_surface() {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk == nullptr) return nullptr;
  const int scale = std::max(1, gtk_widget_get_scale_factor(window_));
  if (frame_ != nullptr) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(frame_, &sx, &sy);
    if (cairo_image_surface_get_width(frame_) == side_ * scale && sx == scale) return frame_;
    drop_frame_surface();
  }
  // In the program's own memory: an image shared with the X server is waited
  // for (a round trip) before each frame may be drawn into it again, and a
  // frame is only a few kilobytes to send.
  frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side_ * scale, side_ * scale);
  cairo_surface_set_device_scale(frame_, scale, scale);
  if (cairo_surface_status(frame_) != CAIRO_STATUS_SUCCESS) drop_frame_surface();
  return frame_;
}

// The face as it stands now, over a clear square.
cairo_surface_t* CompanionWindow::render_frame() {
  cairo_surface_t* frame = frame_surface();
  if (frame == nullptr) return nullptr;
  cairo_t* cr = cairo_create(frame);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  const double margin = (side_ - face_size_) / 2;
  cairo_translate(cr, margin, margin);
  face_.draw(cr, face_size_);
  cairo_destroy(cr);
  return frame;
}

void CompanionWindow::put_frame(void* context, cairo_surface_t* frame) {
  auto* cr = static_cast<cairo_t*>(context);
  // The whole window is replaced, so nothing of the last frame stays.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, frame, 0, 0);
  cairo_paint(cr);
}

// A map, a new size or an uncovering: the face as it stands.
void CompanionWindow::draw(void* context) {
  if (cairo_surface_t* frame = render_frame()) put_frame(context, frame);
}

}  // namespace mentovo
