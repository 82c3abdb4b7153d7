/*
 * Draws the program's badge and shows a tray indicator with a menu. install_default_icon saves the
 * drawing as a PNG and returns its path, which can serve as the icon of a TraySpec. show_tray
 * turns the spec into a menu whose entries point at one TrayState, and on_activate uses that state
 * to pass the id of the chosen entry to the caller's on_item.
 */
#include "platform/linux/gtk/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <memory>

#include "platform/linux/c_callback.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace mentovo {
namespace {

// A round badge in the accent gradient with a light dot: drawn, so the
// program carries no image file of its own for it.
GdkPixbuf* draw_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, size, size);
  cairo_pattern_add_color_stop_rgb(gradient, 0.0, 0x40 / 255.0, 0xd4 / 255.0, 1.0);
  cairo_pattern_add_color_stop_rgb(gradient, 0.55, 0x7f / 255.0, 0x7b / 255.0, 1.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1.0, 0xb0 / 255.0, 0x5b / 255.0, 1.0);
  // The radii are fractions of the size: at 64 the badge has a radius of 29.44 and the dot one of
  // 10.24, which leaves a narrow clear margin around the badge.
  cairo_arc(cr, size / 2.0, size / 2.0, size * 0.46, 0, 2 * G_PI);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_arc(cr, size / 2.0, size / 2.0, size * 0.16, 0, 2 * G_PI);
  cairo_set_source_rgb(cr, 0xe8 / 255.0, 0xec / 255.0, 0xf5 / 255.0);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  cairo_destroy(cr);
  // The pixbuf is a copy of the pixels, so the surface can go right after. The caller owns the
  // pixbuf.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

struct TrayState final : TrayIcon {
  explicit TrayState(TraySpec s) : spec(std::move(s)) {}
  void remove() override {
    // Passive hides the icon but keeps the indicator, its menu and this state, so a second call
    // changes nothing.
    if (indicator != nullptr) app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
  }
  TraySpec spec;
  AppIndicator* indicator = nullptr;
};

void on_activate(GtkMenuItem* item, gpointer data) {
  auto* state = static_cast<TrayState*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "mentovo-id"));
  if (id != nullptr && state->spec.on_item) state->spec.on_item(id);
}

}  // namespace

std::optional<std::filesystem::path> install_default_icon(const std::filesystem::path& folder) {
  glib::Object<GdkPixbuf> icon(draw_icon(64));
  if (!icon) return std::nullopt;
  gtk_window_set_default_icon(icon.get());
  std::error_code ec;
  // An error here is not reported on its own: if the folder is missing, the save below fails and
  // gives none. The default window icon is already set by then and stays.
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path file = folder / "mentovo-tray.png";
  if (!gdk_pixbuf_save(icon.get(), file.c_str(), "png", nullptr, nullptr)) return std::nullopt;
  return file;
}

Result<std::shared_ptr<TrayIcon>> show_tray(TraySpec spec) {
  // The menu's handlers point at the state, which lives as long as the program.
  auto* state = new TrayState(std::move(spec));
  GtkWidget* menu = gtk_menu_new();
  for (const auto& item : state->spec.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    if (entry == nullptr) return fail("tray menu item " + item.id);
    // The entry gets its own copy of the id, which g_free releases together with the entry.
    g_object_set_data_full(G_OBJECT(entry), "mentovo-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(entry, "activate", G_CALLBACK(guarded<on_activate>), state);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  // GTK widgets start hidden, so without this the menu would have no visible entries.
  gtk_widget_show_all(menu);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  state->indicator = app_indicator_new(state->spec.id.c_str(), state->spec.icon.c_str(),
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (state->indicator == nullptr) return fail("tray icon");
  app_indicator_set_title(state->indicator, state->spec.title.c_str());
  app_indicator_set_menu(state->indicator, GTK_MENU(menu));
  app_indicator_set_status(state->indicator, APP_INDICATOR_STATUS_ACTIVE);
  // The deleter does nothing, because the menu's handlers still point at the state after the
  // caller drops the pointer. Dropping it thus leaves the icon in the tray; only remove() hides
  // it.
  return std::shared_ptr<TrayIcon>(state, [](TrayIcon*) {});
}

}  // namespace mentovo
