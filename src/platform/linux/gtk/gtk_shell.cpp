/*
 * Runs the program's GTK windows on one main thread for callers on any thread. A public call
 * becomes a job for run_on_main(), which runs it at once on the main thread and queues it from
 * elsewhere; calls that need an answer block on a promise the job fulfils. Window objects live in
 * a map touched by those jobs, while a mirror under a mutex answers simple questions about
 * visibility and monitors without waiting. Events are turned to text on the sender's thread, then
 * logged and handed to the pages on the main one. init_gtk_main_thread() has to come first, since
 * it records which thread is the main one.
 */
#include "platform/linux/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/linux/c_callback.hpp"
#include "platform/linux/drawing_policy.hpp"
#include "platform/linux/glib_main_thread.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/gtk/fresh_backing.hpp"
#include "platform/linux/gtk/shell_window.hpp"
#include "platform/linux/gtk/x_window_id.hpp"

namespace mentovo {
namespace {

// GTK has one main thread per process, fixed at gtk_init; GLib callbacks ask
// for it without a handle.
std::thread::id g_main_thread;

// A window that does not map again (the window manager kept it away) must
// not leave its catcher taking the desktop's clicks.
constexpr guint kCatcherLimitMs = 2000;

// What the timer needs to find a catcher again. The window is kept by label, not by pointer,
// because it may be destroyed before the time is up.
struct CatcherDeadline {
  GtkShell::Impl* impl;
  std::string label;
  // Only compared with the window's present catcher, never followed: the object may be gone by
  // then.
  const ClickCatcher* catcher;
};

// Leaves the record alone, as the timer's destroy notify deletes it once the source is removed.
gboolean drop_stale_catcher(gpointer data) {
  auto* d = static_cast<CatcherDeadline*>(data);
  auto it = d->impl->windows.find(d->label);
  // A catcher set by a later hiding has its own deadline; the comparison keeps this timer from
  // cutting it short.
  if (it != d->impl->windows.end() && it->second->catcher.get() == d->catcher) {
    it->second->catcher.reset();
  }
  return G_SOURCE_REMOVE;
}

// Starts the limit for the catcher the window holds now; without a window or a catcher no timer is
// made.
void drop_catcher_later(GtkShell::Impl& impl, const std::string& label) {
  auto it = impl.windows.find(label);
  if (it == impl.windows.end() || !it->second->catcher) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, kCatcherLimitMs, guarded<drop_stale_catcher>,
                     new CatcherDeadline{&impl, label, it->second->catcher.get()},
                     [](gpointer data) { delete static_cast<CatcherDeadline*>(data); });
}

}  // namespace

// Sets the environment and the renderer before gtk_init_check(), as GTK reads its settings while
// starting. Call it before other threads use run_on_main(): g_main_thread is a plain variable, and
// until it is set no thread counts as the main one.
bool init_gtk_main_thread() {
  // Our own windows need no accessibility bridge; it would share the
  // process's AT-SPI connection with the screen reader thread.
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  choose_web_renderer();
  g_main_thread = std::this_thread::get_id();
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

// On the main thread the job is finished when this returns, and it may overtake jobs queued
// earlier by other threads. Running it in place also lets the calls that wait on a future be made
// from the main thread: a queued job could not run while that thread waits.
void run_on_main(std::function<void()> job) {
  if (on_main_thread()) {
    job();
    return;
  }
  glib_main_thread()->post(std::move(job));
}

namespace {

// GDK gives logical pixels, the record holds physical ones: a monitor of 1280x720 at scale 2
// becomes 2560x1440, and its origin is multiplied likewise.
Monitor monitor_record(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  double scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{area.x * scale, area.y * scale, area.width * scale, area.height * scale, scale};
}

std::vector<Monitor> read_monitors() {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return out;
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor != nullptr) out.push_back(monitor_record(monitor));
  }
  return out;
}

// Rounds to the nearest int and holds the result within int's range, since converting a double
// outside it, or NaN, is undefined. NaN gives 0 and 3e9 gives 2147483647.
int clamp_int(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

// The window's scale factor: GTK positions and sizes are logical pixels.
int window_scale(const ShellWindow& w) {
  return std::max(1, gtk_widget_get_scale_factor(w.window));
}

// None without a display or with no monitor at all.
std::optional<Monitor> read_primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // X servers without a RandR primary (Xvfb) report none; the first
  // monitor is then the one the desktop treats as primary.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return std::nullopt;
  return monitor_record(monitor);
}

}  // namespace

// To be called on the main thread: start() makes its GTK calls directly, not through
// run_on_main().
GtkShell::GtkShell(ShellOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->start();
}

GtkShell::~GtkShell() = default;

// Blocks a worker until the main loop has built the window, so the caller must hold no lock that
// the main thread needs meanwhile.
Status GtkShell::build(const WindowSpec& spec) {
  if (on_main_thread()) return impl_->build_now(spec);
  // Shared because std::function needs a copyable job and a promise can only be moved.
  auto promise = std::make_shared<std::promise<Status>>();
  auto result = promise->get_future();
  Impl* impl = impl_.get();
  run_on_main([impl, spec, promise] { promise->set_value(impl->build_now(spec)); });
  return result.get();
}

bool GtkShell::exists(std::string_view label) const { return impl_->state(label).has_value(); }

std::vector<std::string> GtkShell::labels() const { return impl_->labels(); }

// Read from the mirror, so it never waits for the main loop; a show or hide still in the queue
// does not count yet. None means there is no such window, false that it is there but not visible.
std::optional<bool> GtkShell::is_visible(std::string_view label) const {
  auto s = impl_->state(label);
  if (!s) return std::nullopt;
  return s->visible;
}

std::optional<bool> GtkShell::is_minimised(std::string_view label) const {
  auto s = impl_->state(label);
  if (!s) return std::nullopt;
  return s->minimised;
}

void GtkShell::show(std::string_view label) {
  impl_->with_window(label, [impl = impl_.get()](ShellWindow& w) { impl->show(w); });
}

void GtkShell::hide(std::string_view label) {
  impl_->with_window(label, [](ShellWindow& w) { gtk_widget_hide(w.window); });
}

void GtkShell::minimise(std::string_view label) {
  impl_->with_window(label, [impl = impl_.get()](ShellWindow& w) {
    // Noted together with the request, so is_minimised() need not wait for the window manager to
    // act.
    impl->note_minimised(w.label, true);
    gtk_window_iconify(GTK_WINDOW(w.window));
  });
}

void GtkShell::unminimise(std::string_view label) {
  impl_->with_window(label, [impl = impl_.get()](ShellWindow& w) {
    impl->note_minimised(w.label, false);
    gtk_window_deiconify(GTK_WINDOW(w.window));
  });
}

void GtkShell::focus(std::string_view label) {
  impl_->with_window(label, [impl = impl_.get()](ShellWindow& w) { impl->focus(w); });
}

// Destroys the widget only; the label leaves the window map and the mirror through Impl::forget().
void GtkShell::destroy(std::string_view label) {
  impl_->with_window(label, [](ShellWindow& w) { gtk_widget_destroy(w.window); });
}

void GtkShell::set_always_on_top(std::string_view label, bool on) {
  impl_->with_window(label, [on](ShellWindow& w) {
    gtk_window_set_keep_above(GTK_WINDOW(w.window), on);
    // Window managers may ignore a repeated keep-above; raise it as well.
    if (on) {
      // Null until the window is realised; there is nothing to raise then.
      GdkWindow* gdk = gtk_widget_get_window(w.window);
      if (gdk != nullptr) gdk_window_raise(gdk);
    }
  });
}

void GtkShell::set_click_through(std::string_view label, bool on) {
  impl_->with_window(label, [on](ShellWindow& w) { set_window_click_through(w, on); });
}

void GtkShell::paint_afresh(std::string_view label) {
  impl_->with_window(label, [](ShellWindow& w) { paint_view_afresh(GTK_WIDGET(w.view)); });
}

void GtkShell::set_companion(std::string_view overlay, const CompanionPlace& place) {
  Impl* impl = impl_.get();
  run_on_main([impl, overlay = std::string(overlay), place] {
    auto it = impl->windows.find(overlay);
    if (it == impl->windows.end()) return;
    // Passes on the overlay's visibility as it is now; later changes reach the companion through
    // note_visible().
    impl->companion.report(overlay, place, gtk_widget_get_visible(it->second->window) != FALSE);
  });
}

// Takes logical pixels, unlike set_physical_size(), so nothing is divided by the scale factor.
void GtkShell::set_size(std::string_view label, double width, double height) {
  impl_->with_window(label, [width, height](ShellWindow& w) {
    gtk_window_resize(GTK_WINDOW(w.window), static_cast<int>(std::lround(width)),
                      static_cast<int>(std::lround(height)));
  });
}

void GtkShell::set_physical_position(std::string_view label, double x, double y) {
  impl_->with_window(label, [x, y](ShellWindow& w) {
    int f = window_scale(w);
    // Rounded first, then divided as integers towards zero: at factor 2, 100.6 becomes 101 and
    // then 50, and -3 becomes -1.
    gtk_window_move(GTK_WINDOW(w.window), clamp_int(x) / f, clamp_int(y) / f);
  });
}

void GtkShell::set_physical_size(std::string_view label, double width, double height) {
  impl_->with_window(label, [width, height](ShellWindow& w) {
    int f = window_scale(w);
    // At least one logical pixel each way, as GTK takes no empty size: a width of 1 at factor 2
    // would divide to 0.
    int lw = std::max(1, clamp_int(width) / f), lh = std::max(1, clamp_int(height) / f);
    // A fixed-size window ignores resize below its size request.
    if (!gtk_window_get_resizable(GTK_WINDOW(w.window)))
      gtk_widget_set_size_request(w.window, lw, lh);
    gtk_window_resize(GTK_WINDOW(w.window), lw, lh);
  });
}

// Includes the window manager's frame and is in physical pixels: a frame at 100,50 of 400x300 at
// factor 2 gives 200,100 and 800x600. None before the window is realised.
std::optional<Rect> GtkShell::outer_rect(std::string_view label) const {
  return impl_->query<std::optional<Rect>>(label, [](ShellWindow& w) -> std::optional<Rect> {
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    if (gdk == nullptr) return std::nullopt;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    double f = window_scale(w);
    return Rect{frame.x * f, frame.y * f, frame.width * f, frame.height * f};
  });
}

std::optional<double> GtkShell::scale_factor(std::string_view label) const {
  return impl_->query<std::optional<double>>(
      label, [](ShellWindow& w) -> std::optional<double> { return window_scale(w); });
}

void GtkShell::start_drag(std::string_view label) {
  impl_->with_window(label, [](ShellWindow& w) { begin_window_drag(w); });
}

std::optional<Monitor> GtkShell::primary_monitor() const { return impl_->monitor(); }

std::vector<Monitor> GtkShell::monitors() const {
  std::lock_guard<std::mutex> g(impl_->mirror_mutex);
  return impl_->all_monitors;
}

void GtkShell::apply_content_protection(bool protect) {
  // X11 has no way to keep a window out of other programs' screen captures:
  // the wish is recorded only (can_protect_content). Our own captures hide
  // our windows instead, and the settings say that this desktop cannot.
  impl_->protect = protect;
}

void GtkShell::claim_escape(bool on) {
  Impl* impl = impl_.get();
  run_on_main([impl, on] {
    if (impl->claim_escape) impl->claim_escape(on);
  });
}

void GtkShell::exit_app(int code) {
  // Stored before the quit is asked for, so exit_code() has it once the loop has ended.
  impl_->exit_code = code;
  run_on_main([] { quit_main_loop(); });
}

void GtkShell::emit(std::string_view event, const nlohmann::json& payload) {
  // An empty label stands for every window; see deliver_event().
  impl_->post_event("", event, payload);
}

void GtkShell::emit_to(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) {
  impl_->post_event(std::string(label), event, payload);
}

// Stored on the calling thread without a lock, so set it before claim_escape() can run.
void GtkShell::on_claim_escape(std::function<void(bool)> claim) {
  impl_->claim_escape = std::move(claim);
}

void GtkShell::set_user_time(std::uint32_t time) { impl_->user_time = time; }

int GtkShell::exit_code() const { return impl_->exit_code; }

// ---- Impl: main-thread side ----

void GtkShell::Impl::start() {
  context = make_web_context(*this);
  // Fills the monitor mirror before the constructor returns, so primary_monitor() can answer from
  // the start.
  refresh_monitor();
  GdkDisplay* display = gdk_display_get_default();
  auto changed = +[](GdkDisplay*, GdkMonitor*, gpointer data) {
    run_from_c([data] { static_cast<Impl*>(data)->refresh_monitor(); });
  };
  g_signal_connect(display, "monitor-added", G_CALLBACK(changed), this);
  g_signal_connect(display, "monitor-removed", G_CALLBACK(changed), this);
}

// Asks GDK before taking the mutex, which is then held only for the assignment; readers on other
// threads see both values change together.
void GtkShell::Impl::refresh_monitor() {
  auto m = read_primary_monitor();
  auto all = read_monitors();
  std::lock_guard<std::mutex> g(mirror_mutex);
  primary = m;
  all_monitors = std::move(all);
}

std::optional<Monitor> GtkShell::Impl::monitor() const {
  std::lock_guard<std::mutex> g(mirror_mutex);
  return primary;
}

std::optional<WindowState> GtkShell::Impl::state(std::string_view label) const {
  std::lock_guard<std::mutex> g(mirror_mutex);
  auto it = mirror.find(label);
  if (it == mirror.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> GtkShell::Impl::labels() const {
  std::lock_guard<std::mutex> g(mirror_mutex);
  std::vector<std::string> out;
  for (const auto& [label, s] : mirror) out.push_back(label);
  return out;
}

// The companion is told before the mutex is taken, so its own work never runs under that lock. A
// label not in the mirror is ignored there.
void GtkShell::Impl::note_visible(const std::string& label, bool visible) {
  companion.overlay_shown(label, visible);
  std::lock_guard<std::mutex> g(mirror_mutex);
  auto it = mirror.find(label);
  if (it != mirror.end()) it->second.visible = visible;
}

void GtkShell::Impl::note_minimised(const std::string& label, bool minimised) {
  std::lock_guard<std::mutex> g(mirror_mutex);
  auto it = mirror.find(label);
  if (it != mirror.end()) it->second.minimised = minimised;
}

// Main thread only, as it changes the window map. The mirror goes first, so other threads stop
// seeing the label before its window object is freed, and the lock is released before that because
// the mutex is not recursive.
void GtkShell::Impl::forget(const std::string& label) {
  {
    std::lock_guard<std::mutex> g(mirror_mutex);
    mirror.erase(label);
  }
  companion.forget(label);
  windows.erase(label);
}

// The label is copied, as the caller's view may be gone when a queued job runs. The window is
// looked up only then: one destroyed meanwhile, or never built, makes the job do nothing.
void GtkShell::Impl::with_window(std::string_view label, std::function<void(ShellWindow&)> job) {
  run_on_main([this, label = std::string(label), job = std::move(job)] {
    auto it = windows.find(label);
    if (it != windows.end()) job(*it->second);
  });
}

void GtkShell::Impl::show(ShellWindow& w) {
  // Without a compositor a transparent full-screen overlay paints the
  // whole monitor black; overlays stay unshown then.
  if (w.label.rfind("ov", 0) == 0 && !gdk_screen_is_composited(gtk_widget_get_screen(w.window))) {
    return;
  }
  gtk_widget_show(w.window);
}

void GtkShell::Impl::focus(ShellWindow& w) {
  guint32 time = user_time.load();
  // A time of 0 is no user action and falls back to GDK_CURRENT_TIME.
  gtk_window_present_with_time(GTK_WINDOW(w.window), time != 0 ? time : GDK_CURRENT_TIME);
  gtk_widget_grab_focus(GTK_WIDGET(w.view));
}

void GtkShell::Impl::post_event(std::string label, std::string_view event,
                                const nlohmann::json& payload) {
  // Bytes that are not valid UTF-8 become replacement characters; the default handler would throw
  // instead.
  std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Stamped here, on the sender's thread: the main loop may write the log
  // line much later, and benchmarks time from the moment it was sent.
  const auto sent = std::chrono::steady_clock::now();
  run_on_main([this, label = std::move(label), event = std::string(event), text = std::move(text),
               sent] { deliver_event(label, event, text, sent); });
}

void GtkShell::Impl::deliver_event(const std::string& label, const std::string& event,
                                   const std::string& payload,
                                   std::chrono::steady_clock::time_point sent) {
  if (log_file != nullptr) {
    // "sent": seconds on the monotonic clock, as Python's time.monotonic().
    const double seconds = std::chrono::duration<double>(sent.time_since_epoch()).count();
    // The payload is JSON text already and goes in as it is; event and label are dumped to get
    // quotes and escapes. A line looks like
    // {"event":"tick","label":"","payload":{"n":1},"sent":12.5}.
    std::string line = "{\"event\":" + nlohmann::json(event).dump() +
                       ",\"label\":" + nlohmann::json(label).dump() + ",\"payload\":" + payload +
                       ",\"sent\":" + nlohmann::json(seconds).dump() + "}\n";
    std::fputs(line.c_str(), log_file);
    // Lets a program reading along see each line at once, and keeps it should this process die.
    std::fflush(log_file);
  }
  for (auto& [name, window] : windows) {
    if (label.empty() || name == label) deliver_to_page(*window, event, payload);
  }
}

GtkShell::Impl::Impl(ShellOptions o) : options(std::move(o)) {
  // Should the file not open, log_file stays null and events are delivered without a log.
  if (options.event_log) log_file = std::fopen(options.event_log->c_str(), "a");
}

GtkShell::Impl::~Impl() {
  if (log_file != nullptr) std::fclose(log_file);
}

std::vector<OwnWindowPlace> GtkShell::shown_windows_over(const Rect& area) {
  auto promise = std::make_shared<std::promise<std::vector<OwnWindowPlace>>>();
  auto result = promise->get_future();
  Impl* impl = impl_.get();
  run_on_main([impl, promise, area] {
    std::vector<OwnWindowPlace> over;
    for (auto& [label, w] : impl->windows) {
      GdkWindow* gdk = gtk_widget_get_window(w->window);
      // A window not yet realised has no X id, and a hidden one cannot be in the picture.
      if (gdk == nullptr || !gtk_widget_get_visible(w->window)) continue;
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      const double f = window_scale(*w);
      const Rect rect{frame.x * f, frame.y * f, frame.width * f, frame.height * f};
      if (overlaps(rect, area)) over.push_back({label, x_window_id(gdk), rect});
    }
    promise->set_value(std::move(over));
  });
  return result.get();
}

// Hidden windows are included as long as they are realised, unlike in shown_windows_over().
std::vector<std::uint64_t> GtkShell::window_ids() {
  auto promise = std::make_shared<std::promise<std::vector<std::uint64_t>>>();
  auto result = promise->get_future();
  Impl* impl = impl_.get();
  run_on_main([impl, promise] {
    std::vector<std::uint64_t> ids;
    for (auto& [label, w] : impl->windows) {
      if (GdkWindow* gdk = gtk_widget_get_window(w->window)) ids.push_back(x_window_id(gdk));
    }
    // The companion is no entry in the window map, so its id is added here; 0 means it has none.
    if (unsigned long companion = impl->companion.xid()) ids.push_back(companion);
    promise->set_value(std::move(ids));
  });
  return result.get();
}

// Returns only the labels it really hid. Unknown and already hidden windows are left out, so that
// showing the returned ones again brings back nothing that was hidden before.
std::vector<std::string> GtkShell::hide_windows(const std::vector<std::string>& labels) {
  auto promise = std::make_shared<std::promise<std::vector<std::string>>>();
  auto result = promise->get_future();
  Impl* impl = impl_.get();
  run_on_main([impl, promise, labels] {
    std::vector<std::string> hidden;
    for (const auto& label : labels) {
      auto it = impl->windows.find(label);
      if (it == impl->windows.end() || !gtk_widget_get_visible(it->second->window)) continue;
      ShellWindow& w = *it->second;
      GtkWindow* window = GTK_WINDOW(w.window);
      // Asked before the hiding, as a hidden window is no longer active. show_windows_again() uses
      // the label to give the keyboard back.
      if (gtk_window_is_active(window)) impl->focused_before_capture = label;
      if (gtk_window_get_accept_focus(window)) {
        // Made while the window still has its place on the screen. When none can be made, the
        // hiding goes on without it.
        if (auto catcher = ClickCatcher::over(window)) w.catcher = std::move(catcher);
      }
      gtk_widget_hide(w.window);
      hidden.push_back(label);
    }
    // Sent, not waited for: the caller hears from the X server itself when
    // they are gone, and the main loop goes on meanwhile.
    if (!hidden.empty()) gdk_display_flush(gdk_display_get_default());
    promise->set_value(std::move(hidden));
  });
  return result.get();
}

void GtkShell::show_windows_again(const std::vector<std::string>& labels) {
  Impl* impl = impl_.get();
  run_on_main([impl, labels] {
    for (const auto& label : labels) {
      auto it = impl->windows.find(label);
      if (it == impl->windows.end()) continue;
      GtkWindow* window = GTK_WINDOW(it->second->window);
      // Set before the showing, which may not happen: show() leaves an overlay hidden without a
      // compositor, and its catcher then goes when the time is up.
      drop_catcher_later(*impl, label);
      // The window that had the keyboard before the shot takes it back.
      if (label == impl->focused_before_capture) {
        impl->focused_before_capture.clear();
        impl->show(*it->second);
        take_keyboard(window);
        continue;
      }
      // Coming back must not take the focus from the user's window.
      gboolean focus_on_map = gtk_window_get_focus_on_map(window);
      gtk_window_set_focus_on_map(window, FALSE);
      impl->show(*it->second);
      // Put back so that later showings follow the window's own setting.
      gtk_window_set_focus_on_map(window, focus_on_map);
    }
  });
}

// Calls GDK directly, so it belongs on the main thread. False when there is no root window, the
// picture cannot be taken or the file cannot be written.
bool save_screen_png(const std::filesystem::path& path) {
  GdkWindow* root = gdk_get_default_root_window();
  if (root == nullptr) return false;
  int w = gdk_window_get_width(root), h = gdk_window_get_height(root);
  glib::Object<GdkPixbuf> shot(gdk_pixbuf_get_from_window(root, 0, 0, w, h));
  if (!shot) return false;
  // The first null leaves out the error details, the second ends the list of PNG options.
  return gdk_pixbuf_save(shot.get(), path.c_str(), "png", nullptr, nullptr) != FALSE;
}

}  // namespace mentovo
