#include "platform/linux/single_instance.hpp"

#include <gio/gio.h>

#include "platform/linux/c_callback.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace mentovo {
namespace {

// A plain GApplication is the session bus's own uniqueness: its Activate call
// reaches the first start wherever the later one was started from.
class GioInstance final : public SingleInstance {
 public:
  GioInstance(glib::Object<GApplication> app, std::function<void()> on_later_start)
      : app_(std::move(app)), on_later_start_(std::move(on_later_start)) {
    g_signal_connect(app_.get(), "activate", G_CALLBACK(guarded<&GioInstance::activated>), this);
  }
  ~GioInstance() override { g_signal_handlers_disconnect_by_data(app_.get(), this); }

 private:
  static void activated(GApplication*, gpointer self) {
    auto* instance = static_cast<GioInstance*>(self);
    if (instance->on_later_start_) instance->on_later_start_();
  }

  glib::Object<GApplication> app_;
  std::function<void()> on_later_start_;
};

}  // namespace

InstanceClaim claim_single_instance(const std::string& app_id,
                                    std::function<void()> on_later_start) {
  InstanceClaim claim;
  glib::Object<GApplication> app(
      g_application_new(app_id.c_str(), static_cast<GApplicationFlags>(0)));
  GError* raw_error = nullptr;
  bool registered = g_application_register(app.get(), nullptr, &raw_error) != FALSE;
  glib::Ptr<GError> error(raw_error);
  // Registration fails when the bus refuses the name; starting is still better
  // than not starting.
  if (!registered || !g_application_get_is_remote(app.get())) {
    claim.first = std::make_unique<GioInstance>(std::move(app), std::move(on_later_start));
    return claim;
  }
  g_application_activate(app.get());
  // The call goes out asynchronously; it must leave before this start ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app.get())) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  claim.handed_over = true;
  return claim;
}

}  // namespace mentovo
