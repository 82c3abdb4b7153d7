#include "lib/run.hpp"

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/crash_report.hpp"
#include "platform/crash.hpp"
#include "platform/linux/glib_main_thread.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "platform/linux/xdg_folders.hpp"

namespace mentovo {
namespace {

// Until windows exist there is nobody to receive events; they are dropped.
class NoWindows final : public EventSink {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
};

App make_linux_app() {
  return App{std::make_shared<NoWindows>(), make_glib_main_thread(), make_xdg_folders(),
             make_system_clock(),          std::make_shared<Runtime>(), make_libsecret_store(),
             nullptr};
}

void setup(App app) {
  // Leaked on purpose: threads hold shares until the process ends.
  static std::shared_ptr<Core> core = Core::create(std::move(app));
  if (auto crash = crash_file_path(*core->app.folders)) {
    report_previous_crash(*core, *crash);
    install_crash_file(*crash);
  }
}

}  // namespace

int run() {
  setup(make_linux_app());
  run_main_loop();
  return 0;
}

}  // namespace mentovo
