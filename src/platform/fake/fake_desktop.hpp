#pragma once
// An in-memory desktop for tests: a manual clock, folders under a test
// directory, an event recorder, a main-thread queue and a secret store.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/fake/fake_input.hpp"

namespace mentovo::fake {

class FakeClock final : public Clock {
 public:
  Instant now() const override;
  WallTime wall_now() const override;
  // Sleeping only moves the clock on, so long waits take no real time.
  void sleep_for(std::chrono::milliseconds d) override;
  void advance(std::chrono::milliseconds d);
  void set_wall(WallTime t);

 private:
  mutable std::mutex mutex_;
  Instant now_{};
  WallTime wall_ = WallTime{} + std::chrono::hours(24 * 365 * 56);
};

class FakeFolders final : public Folders {
 public:
  explicit FakeFolders(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::filesystem::path> config_dir() const override;
  std::optional<std::filesystem::path> documents_dir() const override;
  // Named as a localised desktop names them.
  std::optional<std::filesystem::path> desktop_dir() const override;
  std::optional<std::filesystem::path> downloads_dir() const override;
  std::optional<std::filesystem::path> data_dir() const override;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

struct SentEvent {
  std::string label;  // empty: to every window
  std::string name;
  nlohmann::json payload;
};

class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view event,
               const nlohmann::json& payload) override;
  std::vector<SentEvent> all() const;
  // The payloads of "qev" events, in order.
  std::vector<nlohmann::json> qev() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<SentEvent> events_;
};

class QueuedMainThread final : public MainThread {
 public:
  void post(std::function<void()> job) override;
  // Runs what was posted until the queue is empty; returns how many ran.
  int run_pending();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
};

class MemorySecrets final : public SecretStore {
 public:
  std::optional<std::string> load(std::string_view name) override;
  bool save(std::string_view name, std::string_view value) override;
  bool available = true;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

// Windows as plain records; every operation is also written to a log
// ("show panel", "escape on", ...), so tests can check order.
class FakeWindows final : public Windows {
 public:
  struct Window {
    WindowSpec spec;
    bool visible = false;
    bool minimised = false;
    bool always_on_top = false;
    bool click_through = false;
    bool protect = false;
    double width = 0, height = 0;
    // Physical frame, as set_physical_* left it; unset until then.
    std::optional<Rect> outer;
    double scale = 1;
  };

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
  bool draws_companion() const override;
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
  void claim_escape(bool on) override;
  void exit_app(int code) override;

  int protection_calls() const;
  bool protected_now() const;
  std::optional<Window> window(std::string_view label) const;
  std::vector<std::string> log() const;
  void clear_log();
  bool escape_held() const;
  std::optional<int> exit_code() const;

  // Test settings.
  void set_monitor(std::optional<Monitor> monitor);
  void set_monitors(std::vector<Monitor> monitors);
  // The frame a window reports before anything moved it.
  void set_outer(std::string_view label, std::optional<Rect> outer, double scale = 1);
  void fail_builds(std::optional<std::string> text);
  void fail_queries(bool fail);
  void draw_companion(bool on);
  // The last place each overlay reported for its mascot.
  std::optional<CompanionPlace> companion(std::string_view overlay) const;

 private:
  void note(std::string entry);
  void change(std::string_view label, std::string_view op,
              const std::function<void(Window&)>& apply);

  mutable std::mutex mutex_;
  int calls_ = 0;
  bool protect_ = false;
  std::map<std::string, Window, std::less<>> windows_;
  std::vector<std::string> log_;
  std::optional<Monitor> monitor_;
  std::vector<Monitor> monitors_;
  std::optional<std::string> build_failure_;
  bool queries_fail_ = false;
  bool escape_ = false;
  std::optional<int> exit_code_;
  bool draws_companion_ = false;
  std::map<std::string, CompanionPlace, std::less<>> companions_;
};

// A whole fake desktop under a fresh temporary folder, removed on destruction.
struct FakeDesktop {
  FakeDesktop();
  ~FakeDesktop();
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  std::filesystem::path root;
  std::shared_ptr<FakeClock> clock;
  std::shared_ptr<FakeFolders> folders;
  std::shared_ptr<RecordingEvents> events;
  std::shared_ptr<QueuedMainThread> main_thread;
  std::shared_ptr<MemorySecrets> secrets;
  std::shared_ptr<Runtime> runtime;
  std::shared_ptr<FakeWindows> windows;
  std::shared_ptr<FakeInput> input;
  std::shared_ptr<FakeClipboard> clipboard;
  std::shared_ptr<FakeKeyWatcher> keys;
  // Fixed, and unlike any real system's, so tests see where words come from.
  PlatformWords words{"FakeOS", "fakelogo", "FakeDocs/Mentovo Creations"};

  App app() const;
};

}  // namespace mentovo::fake
