/*
 * Builds the shell's windows and ties the signals of each window and its web view to one
 * ShellWindow record. build_now creates the record, the GTK window and the view, stores the record
 * under its label and then loads the page. From there the handlers reach the record through their
 * data pointer: they hand over waiting events once the page has loaded, keep the last button press
 * for drags and report visibility to the shell. When the window is destroyed, its record is
 * deleted with it.
 */
#include "platform/linux/gtk/shell_window.hpp"

#include <cmath>

#include "platform/linux/c_callback.hpp"
#include "platform/linux/drawing_policy.hpp"
#include "platform/linux/gtk/command_bridge.hpp"
#include "platform/linux/gtk/file_chooser.hpp"
#include "platform/linux/gtk/page_dialog.hpp"
#include "platform/linux/gtk/page_scheme.hpp"

namespace mentovo {
namespace {

// Only our pages, and user media only for them.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Responses are left to WebKit's default handling. They also have to leave here because their
  // decision object is not a navigation decision, which the cast below requires.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A new window is refused whatever its URI, so views come from build_now and not from the pages.
  // TRUE means the decision was made here; FALSE lets WebKit go on with the navigation.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
      !is_own_page(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Judges by the page the view shows now. Requests other than user media are denied even for our
// own pages, and a view without a URI gets nothing.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  bool ours = uri != nullptr && is_own_page(uri);
  if (ours && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  // Each new load, a reload included, clears the flag, so it does not speak for the page before.
  if (event == WEBKIT_LOAD_STARTED) w.page_ready = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  w.page_ready = true;
  // The events are moved out first, so a delivery that touches waiting_events cannot disturb this
  // loop. The clear gives the moved-from vector a definite empty state.
  auto waiting = std::move(w.waiting_events);
  w.waiting_events.clear();
  for (const auto& [name, payload] : waiting) deliver_to_page(w, name, payload);
}

// Keeps what begin_window_drag needs later, when this event is gone: time, button and position on
// the screen. FALSE lets the press go on to the page.
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  w.press_time = event->time;
  w.press_x = event->x_root;
  w.press_y = event->y_root;
  w.press_button = event->button;
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  // The event also comes for other state changes, such as maximising, so the mask tells whether
  // the minimised state changed at all.
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    w.shell->note_minimised(w.label, (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  }
  return FALSE;
}

// Back on screen after a capture: the catcher goes, and a click it took
// meanwhile was meant for this window, which takes the keyboard.
gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  if (!w.catcher) return FALSE;
  // Read before the reset, which destroys the catcher. The catcher goes first, then the window
  // asks for the keyboard.
  const bool clicked = w.catcher->clicked();
  w.catcher.reset();
  if (clicked) take_keyboard(GTK_WINDOW(w.window));
  return FALSE;
}

void on_shown(GtkWidget*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  w.shell->note_visible(w.label, true);
}

void on_hidden(GtkWidget*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  w.shell->note_visible(w.label, false);
}

// TRUE keeps the window: the program closes it once its page is done.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  const auto& ask = w.shell->options.on_close_request;
  // Without a handler, or when it answers false, FALSE lets GTK destroy the window, which leads to
  // on_destroyed.
  return ask && ask(w.label) ? TRUE : FALSE;
}

// The content manager's handlers carry `w`, so they are cut before the record goes. forget has to
// come last, because nothing may touch `w` after it.
void on_destroyed(GtkWidget*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  g_signal_handlers_disconnect_by_data(w.content, &w);
  g_object_unref(w.content);
  w.shell->forget(w.label);  // deletes w
}

// The context and the content manager can be set only while the view is constructed, hence
// g_object_new. So w.content must be filled before this call.
WebKitWebView* make_view(GtkShell::Impl& shell, ShellWindow& w) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context,
                                            "user-content-manager", w.content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  g_object_set(settings, "enable-webgl", TRUE, "enable-media-stream", TRUE, "enable-webrtc", TRUE,
               "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
               nullptr);
  // Acceleration is turned off just for pages that can do without GL, and only when GPU drawing is
  // not available. A page that needs GL keeps WebKit's own policy.
  if (!page_needs_gl(w.spec.page) && !gpu_drawing_available()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  const Rgba& bg = w.spec.background;
  // The spec's channels run from 0 to 255 and GDK's from 0 to 1, so an alpha of 51 becomes 0.2.
  GdkRGBA color{bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, bg.a / 255.0};
  webkit_web_view_set_background_color(view, &color);
  g_signal_connect(view, "decide-policy", G_CALLBACK(guarded<on_decide_policy>), &w);
  g_signal_connect(view, "permission-request", G_CALLBACK(guarded<on_permission_request>), &w);
  g_signal_connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>), &w);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &w);
  pick_files_on_screen(view);
  g_signal_connect(view, "script-dialog", G_CALLBACK(guarded<on_script_dialog>), &w);
  return view;
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int rounded(double v) { return static_cast<int>(std::lround(v)); }

void place(GtkShell::Impl& shell, GtkWindow* window, const WindowSpec& spec) {
  // A given position needs both coordinates and wins over centring. With neither a position nor a
  // known monitor, the placing is left to the window manager.
  if (spec.x && spec.y) {
    gtk_window_move(window, rounded(*spec.x), rounded(*spec.y));
    return;
  }
  auto monitor = shell.monitor();
  if (!spec.centered || !monitor) return;
  // The monitor's numbers are divided by its scale to match the units of the spec. With x 1920,
  // width 3840, scale 2 and a window 800 wide, the left edge is 960 + (1920 - 800) / 2 = 1520.
  double s = monitor->scale;
  double x = monitor->x / s + (monitor->width / s - spec.width) / 2;
  double y = monitor->y / s + (monitor->height / s - spec.height) / 2;
  gtk_window_move(window, rounded(x), rounded(y));
}

// A see-through layer over a whole monitor that never takes the focus.
bool is_screen_layer(const WindowSpec& spec) {
  return spec.transparent && !spec.decorations && !spec.taskbar && !spec.focused && !spec.resizable;
}

GtkWidget* make_window(const WindowSpec& spec) {
  // Window managers frame the windows they manage, and a frame has no empty
  // input shape: clicks meant for the windows below would land on it. Such a
  // layer is therefore left unmanaged; unmanaged windows stay above managed ones.
  GtkWidget* widget =
      gtk_window_new(is_screen_layer(spec) ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, rounded(spec.width), rounded(spec.height));
  // GTK gives a window that cannot be resized the size its content requests and ignores the
  // default size, so the size is requested here as well.
  if (!spec.resizable)
    gtk_widget_set_size_request(widget, rounded(spec.width), rounded(spec.height));
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = rounded(spec.min_width);
    geometry.min_height = rounded(spec.min_height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_decorated(window, spec.decorations);
  gtk_window_set_keep_above(window, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, !spec.taskbar);
  gtk_window_set_skip_pager_hint(window, !spec.taskbar);
  gtk_window_set_focus_on_map(window, spec.focused);
  // A window that neither starts focused nor has a taskbar entry asks not to be given the keyboard
  // at all.
  gtk_window_set_accept_focus(window, spec.focused || spec.taskbar);
  if (spec.transparent) {
    // Transparency needs a visual with an alpha channel, chosen before the widget is realized.
    // When the screen has none, the default visual stays. App-paintable keeps GTK from drawing the
    // theme's background behind the page.
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget));
    if (visual != nullptr) gtk_widget_set_visual(widget, visual);
    gtk_widget_set_app_paintable(widget, TRUE);
  }
  return widget;
}

// Called once the record is in the shell's map, so a handler that goes by label, as on_destroyed
// does through forget, can find it.
void connect_window(ShellWindow& w) {
  g_signal_connect(w.window, "window-state-event", G_CALLBACK(guarded<on_window_state>), &w);
  g_signal_connect(w.window, "show", G_CALLBACK(guarded<on_shown>), &w);
  g_signal_connect(w.window, "map-event", G_CALLBACK(guarded<on_mapped>), &w);
  g_signal_connect(w.window, "hide", G_CALLBACK(guarded<on_hidden>), &w);
  g_signal_connect(w.window, "delete-event", G_CALLBACK(guarded<on_delete>), &w);
  g_signal_connect(w.window, "destroy", G_CALLBACK(guarded<on_destroyed>), &w);
}

}  // namespace

// A label names one window at a time: a duplicate is refused before anything is created. The order
// of the steps below matters, because handlers and lookups rely on the record being complete.
Status GtkShell::Impl::build_now(const WindowSpec& spec) {
  if (windows.count(spec.label) != 0) {
    return fail("a window with label `" + spec.label + "` already exists");
  }
  auto owned = std::make_unique<ShellWindow>();
  // The reference stays valid after `owned` moves into the map, since the record itself stays
  // where it is on the heap.
  ShellWindow& w = *owned;
  w.shell = this;
  w.label = spec.label;
  w.spec = spec;
  w.window = make_window(spec);
  if (w.window == nullptr) return fail("the window could not be created");
  w.content = make_content_manager(w);
  w.view = make_view(*this, w);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  place(*this, GTK_WINDOW(w.window), spec);
  gtk_widget_show(GTK_WIDGET(w.view));
  if (spec.click_through) set_window_click_through(w, true);
  {
    // Other threads read the mirror, hence the lock. The entry is made before the window's signals
    // are connected, so it exists when the first "show" is reported.
    std::lock_guard<std::mutex> g(mirror_mutex);
    mirror[spec.label] = WindowState{};
  }
  windows.emplace(spec.label, std::move(owned));
  // Connected before the window is shown, or the first "show" and "map-event" would be missed.
  connect_window(w);
  webkit_web_view_load_uri(w.view, page_uri(spec.page).c_str());
  if (spec.visible) {
    show(w);
    if (spec.focused) focus(w);
  }
  return ok_status();
}

void set_window_click_through(ShellWindow& w, bool on) {
  // The input shape acts on the GDK window, which exists only after realization, and build_now
  // calls this before the window is shown.
  gtk_widget_realize(w.window);
  if (!on) {
    // A null region removes the shape, so the window takes clicks over its whole area again.
    gtk_widget_input_shape_combine_region(w.window, nullptr);
    return;
  }
  // An empty input shape lets every click through to the window below.
  cairo_region_t* empty = cairo_region_create();
  gtk_widget_input_shape_combine_region(w.window, empty);
  cairo_region_destroy(empty);
}

// Hands the move to the window manager, starting from the press that on_button_press stored. The
// record must therefore hold the press that began this drag.
void begin_window_drag(ShellWindow& w) {
  gtk_window_begin_move_drag(GTK_WINDOW(w.window), static_cast<gint>(w.press_button),
                             static_cast<gint>(w.press_x), static_cast<gint>(w.press_y),
                             w.press_time);
}

}  // namespace mentovo
