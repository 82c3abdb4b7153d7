/*
 * Lists the desktop entries GIO finds and starts one by its id. Listing copies what each shown
 * entry says into an InstalledApp; launching looks the entry up afresh from such an id, so the two
 * calls share no state.
 */
#include "platform/linux/gio_app_launcher.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/linux/glib_ptr.hpp"

namespace mentovo {
namespace {

// GIO gives null for a field the entry lacks, and a std::string must not be built from null.
std::string text_or_empty(const char* text) { return text ? text : ""; }

// Empty pieces are dropped and the last one needs no closing ';': "A;;B;" and "A;B" both give A
// and B. A null list gives an empty vector.
std::vector<std::string> split_list(const char* list) {
  std::vector<std::string> out;
  std::string piece;
  for (const char* p = list ? list : ""; *p; ++p) {
    if (*p == ';') {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += *p;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

InstalledApp describe(GDesktopAppInfo* desktop) {
  auto* info = G_APP_INFO(desktop);
  InstalledApp app;
  app.id = text_or_empty(g_app_info_get_id(info));
  app.name = text_or_empty(g_app_info_get_name(info));
  app.executable = text_or_empty(g_app_info_get_executable(info));
  app.terminal = g_desktop_app_info_get_boolean(desktop, "Terminal");
  app.categories = split_list(g_desktop_app_info_get_categories(desktop));
  app.generic_name = text_or_empty(g_desktop_app_info_get_generic_name(desktop));
  // Localised like the name; GIO keeps the array.
  for (const char* const* k = g_desktop_app_info_get_keywords(desktop); k && *k; ++k) {
    app.keywords.emplace_back(*k);
  }
  return app;
}

class GioAppLauncher final : public AppLauncher {
 public:
  std::vector<InstalledApp> installed() override {
    std::vector<InstalledApp> apps;
    // Holds the references until the return, by which time describe has copied the text out.
    glib::ObjectList all(g_app_info_get_all());
    for (GList* l = all.get(); l; l = l->next) {
      auto* info = G_APP_INFO(l->data);
      // The type check guards the cast below. An entry without an id is left out, as launch could
      // not find it again.
      if (G_IS_DESKTOP_APP_INFO(info) && g_app_info_should_show(info) && g_app_info_get_id(info)) {
        apps.push_back(describe(G_DESKTOP_APP_INFO(info)));
      }
    }
    return apps;
  }

  Status launch(const std::string& id) override {
    glib::Object<GDesktopAppInfo> desktop(g_desktop_app_info_new(id.c_str()));
    if (!desktop) return fail("No installed app has the entry " + id + ".");
    GError* raw_error = nullptr;
    // GIO splits the entry's Exec line itself and spawns it without a shell;
    // the child is reaped by GLib.
    gboolean started = g_app_info_launch(G_APP_INFO(desktop.get()), nullptr, nullptr, &raw_error);
    // Owned from here, so both returns free it; it stays null when the start succeeded.
    glib::Ptr<GError> error(raw_error);
    if (started) return ok_status();
    return fail(error ? error->message : "The app could not be started.");
  }
};

}  // namespace

std::shared_ptr<AppLauncher> make_gio_app_launcher() { return std::make_shared<GioAppLauncher>(); }

}  // namespace mentovo
