#pragma once
// The desktop shell on GTK 3 and WebKitGTK: the program's windows, each a
// web view of an embedded page, the command bridge of those pages and the
// events sent to them. Every GTK call happens on the main thread; the public
// operations may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_sink.hpp"
#include "platform/linux/gtk/embedded_assets.hpp"
#include "platform/own_windows.hpp"
#include "platform/windows.hpp"

namespace mentovo {

namespace x11 {
class RepaintWatch;
}

// One of our shown windows: its label, X id and frame on the screen.
struct OwnWindowPlace {
  std::string label;
  unsigned long xid = 0;
  Rect rect;
};

// A command call from one of our pages.
struct BridgeCall {
  std::string window;  // the calling window's label
  std::string name;
  std::optional<nlohmann::json> args;  // none: the page sent raw bytes
};

// Answers a call once: a value, or the message the page shows.
using BridgeReply = std::function<void(bool ok, nlohmann::json value)>;
using BridgeHandler = std::function<void(BridgeCall call, BridgeReply reply)>;

// A file of the server that a page asked for under our own origin.
struct ServedFile {
  int status = 404;
  std::string body;
  std::string mime;
};
// Called on the main thread with the path below "server/"; `done` may be
// called from any thread, once.
using ServerFileHandler =
    std::function<void(std::string path, std::function<void(ServedFile)> done)>;

struct ShellOptions {
  AssetTable assets;
  // Persistent page storage; none keeps it in memory.
  std::optional<std::filesystem::path> data_dir;
  // Runs on the main thread for every command of our pages.
  BridgeHandler on_command;
  // A close from outside the page (the window manager's Alt+F4 or frame
  // button), on the main thread: true when the program closes the window
  // itself; false, or none, lets it close at once.
  std::function<bool(const std::string& label)> on_close_request;
  // Answers the pages' requests for the server's data files; none: 404.
  ServerFileHandler server_files;
  // Every delivered event is also appended here as one JSON line, with the
  // monotonic time it was sent (tests and benchmarks).
  std::optional<std::filesystem::path> event_log;
};

// Opens the display on the calling thread, which becomes the main thread.
// False when there is no display.
bool init_gtk_main_thread();
bool on_main_thread();
// Runs the job on the main thread: now when called there, else queued.
void run_on_main(std::function<void()> job);

class GtkShell final : public Windows, public EventSink {
 public:
  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;

  Status build(const WindowSpec& spec) override;
  bool exists(std::string_view label) const override;
  std::vector<std::string> labels() const override;
  std::optional<bool> is_visible(std::string_view label) const override;
  std::optional<bool> is_minimised(std::string_view label) const override;
  void show(std::string_view label) override;
  void hide(std::string_view label) override;
  void minimise(std::string_view label) override;
  void unminimise(std::string_view label) override;
  void focus(std::string_view label) override;
  void destroy(std::string_view label) override;
  void set_always_on_top(std::string_view label, bool on) override;
  void set_click_through(std::string_view label, bool on) override;
  void paint_afresh(std::string_view label) override;
  bool draws_companion() const override { return true; }
  void set_companion(std::string_view overlay, const CompanionPlace& place) override;
  void set_size(std::string_view label, double width, double height) override;
  void set_physical_position(std::string_view label, double x, double y) override;
  void set_physical_size(std::string_view label, double width, double height) override;
  std::optional<Rect> outer_rect(std::string_view label) const override;
  std::optional<double> scale_factor(std::string_view label) const override;
  void start_drag(std::string_view label) override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> monitors() const override;
  void apply_content_protection(bool protect) override;
  bool can_protect_content() const override { return false; }
  void claim_escape(bool on) override;
  void exit_app(int code) override;

  void emit(std::string_view event, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view event,
               const nlohmann::json& payload) override;

  // The Escape hotkey belongs to the hotkey service.
  void on_claim_escape(std::function<void(bool)> claim);
  // The X time of the user's last hotkey press; focus requests carry it so
  // the window manager grants them.
  void set_user_time(std::uint32_t time);
  // The code given to exit_app, once the loop has ended.
  int exit_code() const;

  // Around a screenshot: X11 cannot leave a window out of a capture, so ours
  // are taken off the screen for its moment. Called from worker threads.
  std::vector<OwnWindowPlace> shown_windows_over(const Rect& area);
  // The X ids of every window of ours that has one. Called from worker threads.
  std::vector<std::uint64_t> window_ids();
  // Returns the labels it hid once the requests are sent to the X server.
  std::vector<std::string> hide_windows(const std::vector<std::string>& labels);
  void show_windows_again(const std::vector<std::string>& labels);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The program's windows taken out of a screenshot through the shell; the
// X server tells when the screen no longer shows them.
class GtkOwnWindows final : public OwnWindows {
 public:
  explicit GtkOwnWindows(std::shared_ptr<GtkShell> shell);
  ~GtkOwnWindows() override;

 protected:
  std::vector<std::string> hide_shown(const Rect& area) override;
  std::vector<std::uint64_t> window_ids() override { return shell_->window_ids(); }
  void show_again(const std::vector<std::string>& labels) override {
    shell_->show_windows_again(labels);
  }

 private:
  std::shared_ptr<GtkShell> shell_;
  std::unique_ptr<x11::RepaintWatch> watch_;  // null without the Damage extension
};

// Saves the whole screen as a PNG (display tests).
bool save_screen_png(const std::filesystem::path& path);

}  // namespace mentovo
