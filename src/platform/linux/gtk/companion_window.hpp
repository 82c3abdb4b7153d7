#pragma once
// The mascot beside the pointer in a small window of its own, drawn with
// cairo, so that the overlay pages' web views stay still while it moves.
// Each overlay page reports where its mascot stands; the window follows the
// latest page that shows one, and only while that page's overlay is on the
// screen (so a capture or "hide everything" takes it away with the overlay).
// Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "platform/linux/gtk/companion_face.hpp"
#include "platform/windows.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;

namespace mentovo {

class CompanionWindow {
 public:
  CompanionWindow() = default;
  ~CompanionWindow();
  CompanionWindow(const CompanionWindow&) = delete;
  CompanionWindow& operator=(const CompanionWindow&) = delete;

  void report(const std::string& overlay, const CompanionPlace& place, bool overlay_shown);
  void overlay_shown(const std::string& overlay, bool shown);
  void forget(const std::string& overlay);
  // The X id once the window exists, else 0.
  unsigned long xid() const;

  // GLib callbacks.
  void tick();
  void draw(void* cr);

 private:
  struct Report {
    CompanionPlace place;
    bool overlay_shown = false;
    std::uint64_t order = 0;
  };
  const Report* current() const;
  void update();
  void ensure_window();
  void place_window(const CompanionPlace& place);
  void stop_frames();
  void frame_now();
  void paint_now();
  cairo_surface_t* frame_surface();
  void drop_frame_surface();
  cairo_surface_t* render_frame();
  static void put_frame(void* cr, cairo_surface_t* frame);

  std::map<std::string, Report, std::less<>> reports_;
  std::uint64_t order_ = 0;
  GtkWidget* window_ = nullptr;
  CompanionFace face_;
  unsigned timer_ = 0;
  // Each frame is drawn here, then put on the window in one operation: drawn
  // straight on the window, its dashes and gradients went to the X server
  // as hundreds of trapezoids a frame.
  cairo_surface_t* frame_ = nullptr;
  int side_ = 0;          // the window's logical size
  double face_size_ = 0;  // the face's logical size
};

}  // namespace mentovo
