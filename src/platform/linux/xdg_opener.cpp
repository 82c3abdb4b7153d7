#include "platform/linux/xdg_opener.hpp"

#include <gio/gio.h>

#include <filesystem>

#include "platform/linux/glib_ptr.hpp"
#include "platform/process.hpp"

namespace mentovo {
namespace {

// The freedesktop file manager interface selects the item; desktops without a
// file manager on the bus answer with an error and the folder is opened instead.
bool show_in_file_manager(const std::string& file) {
  GError* raw_error = nullptr;
  glib::Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  glib::Ptr<GError> bus_error(raw_error);
  if (!bus) return false;
  glib::Ptr<char> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (!uri) return false;
  const gchar* uris[] = {uri.get(), nullptr};
  raw_error = nullptr;
  glib::Ptr<GVariant> reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw_error));
  glib::Ptr<GError> call_error(raw_error);
  return reply != nullptr;
}

class XdgOpener final : public Opener {
 public:
  bool open(const std::string& target) override {
    // "--" is not understood by xdg-open; a target starting with '-' would be
    // read as an option, so such targets are refused.
    if (target.empty() || target.front() == '-') return false;
    ProcessOptions options;
    options.argv = {"xdg-open", target};
    options.out = ProcessOutput::inherit;
    auto started = Process::start(options);
    if (!started) return false;
    reaper_.adopt(std::move(*started));
    return true;
  }

  bool reveal(const std::string& file) override {
    if (show_in_file_manager(file)) return true;
    return open(std::filesystem::path(file).parent_path().string());
  }

 private:
  ProcessReaper reaper_{"xdg-reaper"};
};

}  // namespace

std::shared_ptr<Opener> make_xdg_opener() { return std::make_shared<XdgOpener>(); }

}  // namespace mentovo
