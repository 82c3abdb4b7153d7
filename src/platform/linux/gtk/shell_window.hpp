#pragma once
// Inside the GTK shell: one window with its web view, and the shell's
// main-thread state. Only the gtk/ sources include this.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/gtk/capture_keyboard.hpp"
#include "platform/linux/gtk/companion_window.hpp"
#include "platform/linux/gtk/gtk_shell.hpp"

namespace mentovo {

// What other threads may ask about a window.
struct WindowState {
  bool visible = false;
  bool minimised = false;
};

struct ShellWindow {
  GtkShell::Impl* shell = nullptr;
  std::string label;
  WindowSpec spec;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  // Events wait here until the page has loaded.
  bool page_ready = false;
  std::vector<std::pair<std::string, std::string>> waiting_events;
  // The last button press in the page, for window drags.
  guint32 press_time = 0;
  double press_x = 0, press_y = 0;
  guint press_button = 1;
  // Stands in for the window while a capture has it unmapped; dropped once
  // the window is mapped again.
  std::unique_ptr<ClickCatcher> catcher;
};

struct GtkShell::Impl {
  explicit Impl(ShellOptions options);
  ~Impl();

  void start();
  void refresh_monitor();
  std::optional<Monitor> monitor() const;
  std::optional<WindowState> state(std::string_view label) const;
  std::vector<std::string> labels() const;
  void note_visible(const std::string& label, bool visible);
  void note_minimised(const std::string& label, bool minimised);
  void forget(const std::string& label);

  Status build_now(const WindowSpec& spec);
  void with_window(std::string_view label, std::function<void(ShellWindow&)> job);
  // Runs a read on the main thread and waits for it; empty T without the window.
  template <class T>
  T query(std::string_view label, std::function<T(ShellWindow&)> read) {
    auto run = [this, label = std::string(label), read] {
      auto it = windows.find(label);
      return it == windows.end() ? T{} : read(*it->second);
    };
    if (on_main_thread()) return run();
    auto promise = std::make_shared<std::promise<T>>();
    auto result = promise->get_future();
    run_on_main([promise, run] { promise->set_value(run()); });
    return result.get();
  }
  void show(ShellWindow& w);
  void focus(ShellWindow& w);
  void post_event(std::string label, std::string_view event, const nlohmann::json& payload);
  void deliver_event(const std::string& label, const std::string& event, const std::string& payload,
                     std::chrono::steady_clock::time_point sent);

  ShellOptions options;
  WebKitWebContext* context = nullptr;
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows;  // main thread
  mutable std::mutex mirror_mutex;
  std::map<std::string, WindowState, std::less<>> mirror;
  std::optional<Monitor> primary;
  std::vector<Monitor> all_monitors;
  std::function<void(bool)> claim_escape;
  std::atomic<std::uint32_t> user_time{0};
  // The window of ours that had the keyboard when a capture hid it; main thread.
  std::string focused_before_capture;
  std::atomic<int> exit_code{0};
  std::atomic<bool> protect{false};
  std::FILE* log_file = nullptr;
  CompanionWindow companion;  // main thread
};

WebKitWebContext* make_web_context(GtkShell::Impl& shell);
void deliver_to_page(ShellWindow& w, const std::string& event, const std::string& payload);
void set_window_click_through(ShellWindow& w, bool on);
void begin_window_drag(ShellWindow& w);

}  // namespace mentovo
