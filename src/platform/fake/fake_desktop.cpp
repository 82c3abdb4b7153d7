/*
 * Keeps a desktop's state in memory so tests can drive code written against the platform
 * interfaces and then inspect what it did. FakeDesktop builds the parts, and app() hands the code
 * under test the same shared objects the test holds. Calls change plain records under each
 * object's own mutex, and getters return copies, so a test can look while workers run. Time and
 * main-thread jobs move only when something asks: sleeping or advancing shifts the clock, and
 * posted jobs wait for run_pending().
 */
#include "platform/fake/fake_desktop.hpp"

#include <cstdlib>
#include <string>

namespace mentovo::fake {

Clock::Instant FakeClock::now() const {
  std::lock_guard<std::mutex> g(mutex_);
  return now_;
}

Clock::WallTime FakeClock::wall_now() const {
  std::lock_guard<std::mutex> g(mutex_);
  return wall_;
}

void FakeClock::sleep_for(std::chrono::milliseconds d) { advance(d); }

// Both clocks move together under one lock: after advance(1500 ms), now() and wall_now() are each
// 1.5 s later. No thread is woken by this.
void FakeClock::advance(std::chrono::milliseconds d) {
  std::lock_guard<std::mutex> g(mutex_);
  now_ += d;
  wall_ += d;
}

// Moves the wall time alone, as when a user resets the system clock; now() stays put, so intervals
// measured with it are unaffected.
void FakeClock::set_wall(WallTime t) {
  std::lock_guard<std::mutex> g(mutex_);
  wall_ = t;
}

// Only computes a path under the test root; the folder is not created here, and the same holds for
// the other folder getters.
std::optional<std::filesystem::path> FakeFolders::config_dir() const {
  return root_ / "config" / kBundleId;
}
std::optional<std::filesystem::path> FakeFolders::documents_dir() const {
  return root_ / "Documents";
}
std::optional<std::filesystem::path> FakeFolders::desktop_dir() const { return root_ / "Bureau"; }
std::optional<std::filesystem::path> FakeFolders::downloads_dir() const {
  return root_ / "Téléchargements";
}
std::optional<std::filesystem::path> FakeFolders::data_dir() const {
  return root_ / "data" / kBundleId;
}

// The empty label marks a broadcast, which is how all() tells it from an event sent to one window.
void RecordingEvents::emit(std::string_view event, const nlohmann::json& payload) {
  std::lock_guard<std::mutex> g(mutex_);
  events_.push_back({"", std::string(event), payload});
}

void RecordingEvents::emit_to(std::string_view label, std::string_view event,
                              const nlohmann::json& payload) {
  std::lock_guard<std::mutex> g(mutex_);
  events_.push_back({std::string(label), std::string(event), payload});
}

std::vector<SentEvent> RecordingEvents::all() const {
  std::lock_guard<std::mutex> g(mutex_);
  return events_;
}

std::vector<nlohmann::json> RecordingEvents::qev() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<nlohmann::json> out;
  for (const auto& e : events_) {
    if (e.name == "qev") out.push_back(e.payload);
  }
  return out;
}

void RecordingEvents::clear() {
  std::lock_guard<std::mutex> g(mutex_);
  events_.clear();
}

// Only queues the job. It does not run until run_pending() is called, and then on that caller's
// thread.
void QueuedMainThread::post(std::function<void()> job) {
  std::lock_guard<std::mutex> g(mutex_);
  jobs_.push_back(std::move(job));
}

// Works in rounds, so jobs posted by a running job are run too. With two jobs queued, the first of
// which posts a third, the rounds run 2, then 1, then find nothing, and the result is 3. A job
// that reposts itself every time would keep this from returning.
int QueuedMainThread::run_pending() {
  int ran = 0;
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> g(mutex_);
      // Taking the whole queue leaves the lock free while jobs run; a job that calls post() would
      // otherwise block on the mutex its own thread holds.
      batch.swap(jobs_);
    }
    if (batch.empty()) return ran;
    for (auto& job : batch) {
      job();
      ++ran;
    }
  }
}

// Does not look at `available`: values saved earlier stay readable after saving is turned off.
std::optional<std::string> MemorySecrets::load(std::string_view name) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// Replaces an existing value of the same name. When the store is unavailable it returns false and
// the old value stays.
bool MemorySecrets::save(std::string_view name, std::string_view value) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!available) return false;
  values_[std::string(name)] = std::string(value);
  return true;
}

// Takes no lock: the caller must already hold mutex_, which is not recursive. Holding it across
// the change and the entry keeps the log in the order the changes were made.
void FakeWindows::note(std::string entry) { log_.push_back(std::move(entry)); }

// A set build failure wins over the duplicate check, and neither failure adds a window or a log
// entry.
Status FakeWindows::build(const WindowSpec& spec) {
  std::lock_guard<std::mutex> g(mutex_);
  if (build_failure_) return fail(*build_failure_);
  if (windows_.count(spec.label) != 0) return fail("a window labelled " + spec.label + " exists");
  Window w;
  // The spec is kept as requested, while the separate fields below follow later calls. After a
  // build with visible false and then show(), spec.visible is still false but visible is true.
  w.spec = spec;
  w.visible = spec.visible;
  w.always_on_top = spec.always_on_top;
  w.click_through = spec.click_through;
  w.protect = spec.protect;
  w.width = spec.width;
  w.height = spec.height;
  windows_.emplace(spec.label, std::move(w));
  note("build " + spec.label);
  return ok_status();
}

bool FakeWindows::exists(std::string_view label) const {
  std::lock_guard<std::mutex> g(mutex_);
  return windows_.find(label) != windows_.end();
}

// Labels come out in the map's sorted order, not in the order the windows were built.
std::vector<std::string> FakeWindows::labels() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::string> out;
  for (const auto& [label, w] : windows_) out.push_back(label);
  return out;
}

// None means either an unknown label or queries set to fail. A minimised window can still report
// visible, since the two flags change independently.
std::optional<bool> FakeWindows::is_visible(std::string_view label) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (queries_fail_ || it == windows_.end()) return std::nullopt;
  return it->second.visible;
}

std::optional<bool> FakeWindows::is_minimised(std::string_view label) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (queries_fail_ || it == windows_.end()) return std::nullopt;
  return it->second.minimised;
}

// Shared path for the simple operations: an unknown label is ignored and leaves no log entry. It
// locks the mutex itself and runs `apply` while holding it, so callers must not hold the lock and
// `apply` must not call back into this object.
void FakeWindows::change(std::string_view label, std::string_view op,
                         const std::function<void(Window&)>& apply) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  apply(it->second);
  note(std::string(op) + " " + std::string(label));
}

void FakeWindows::show(std::string_view label) {
  change(label, "show", [](Window& w) { w.visible = true; });
}
void FakeWindows::hide(std::string_view label) {
  change(label, "hide", [](Window& w) { w.visible = false; });
}
void FakeWindows::minimise(std::string_view label) {
  change(label, "minimise", [](Window& w) { w.minimised = true; });
}
void FakeWindows::unminimise(std::string_view label) {
  change(label, "unminimise", [](Window& w) { w.minimised = false; });
}
// Changes no field; the log entry is the only trace, and it appears only if the window exists. The
// drag and repaint calls below work the same way.
void FakeWindows::focus(std::string_view label) {
  change(label, "focus", [](Window&) {});
}
void FakeWindows::start_drag(std::string_view label) {
  change(label, "start_drag", [](Window&) {});
}
void FakeWindows::paint_afresh(std::string_view label) {
  change(label, "paint_afresh", [](Window&) {});
}

bool FakeWindows::draws_companion() const {
  std::lock_guard<std::mutex> g(mutex_);
  return draws_companion_;
}

// Needs no window with that label and writes nothing to the log. The latest place replaces the
// earlier one and outlives destroy().
void FakeWindows::set_companion(std::string_view overlay, const CompanionPlace& place) {
  std::lock_guard<std::mutex> g(mutex_);
  companions_[std::string(overlay)] = place;
}

void FakeWindows::draw_companion(bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  draws_companion_ = on;
}

std::optional<CompanionPlace> FakeWindows::companion(std::string_view overlay) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = companions_.find(overlay);
  if (it == companions_.end()) return std::nullopt;
  return it->second;
}

void FakeWindows::destroy(std::string_view label) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  windows_.erase(it);
  note("destroy " + std::string(label));
}

void FakeWindows::set_always_on_top(std::string_view label, bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.always_on_top = on;
  note(std::string(on ? "on_top " : "not_on_top ") + std::string(label));
}

void FakeWindows::set_click_through(std::string_view label, bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.click_through = on;
  note(std::string(on ? "click_through " : "take_clicks ") + std::string(label));
}

// Sets the logical size only; a physical frame already in `outer` keeps its own width and height.
void FakeWindows::set_size(std::string_view label, double width, double height) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.width = width;
  it->second.height = height;
  note("size " + std::string(label));
}

std::optional<Monitor> FakeWindows::primary_monitor() const {
  std::lock_guard<std::mutex> g(mutex_);
  return monitor_;
}

std::vector<Monitor> FakeWindows::monitors() const {
  std::lock_guard<std::mutex> g(mutex_);
  return monitors_;
}

void FakeWindows::set_physical_position(std::string_view label, double x, double y) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // A window with no physical frame yet starts from its logical size, unscaled: a 400 by 300
  // window moved to 10, 20 gets the frame 10, 20, 400, 300. An existing frame keeps its size.
  Rect r = it->second.outer.value_or(Rect{0, 0, it->second.width, it->second.height});
  r.x = x;
  r.y = y;
  it->second.outer = r;
  // The log drops fractions toward zero, so x = 10.7 is logged as 10 while the frame keeps 10.7.
  note("position " + std::string(label) + " " + std::to_string(static_cast<long long>(x)) + " " +
       std::to_string(static_cast<long long>(y)));
}

void FakeWindows::set_physical_size(std::string_view label, double width, double height) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // With no frame yet, the position comes from a default Rect; an existing frame keeps its
  // position. The logical width and height are left alone.
  Rect r = it->second.outer.value_or(Rect{});
  r.w = width;
  r.h = height;
  it->second.outer = r;
  note("physical_size " + std::string(label) + " " + std::to_string(static_cast<long long>(width)) +
       " " + std::to_string(static_cast<long long>(height)));
}

// Also none for an existing window whose frame has not been set by a physical move, a physical
// resize or set_outer().
std::optional<Rect> FakeWindows::outer_rect(std::string_view label) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end() || queries_fail_) return std::nullopt;
  return it->second.outer;
}

std::optional<double> FakeWindows::scale_factor(std::string_view label) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end() || queries_fail_) return std::nullopt;
  return it->second.scale;
}

void FakeWindows::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard<std::mutex> g(mutex_);
  monitors_ = std::move(monitors);
}

// Test set-up, so nothing is logged. Passing none clears the frame, and leaving out the scale puts
// it back to 1.
void FakeWindows::set_outer(std::string_view label, std::optional<Rect> outer, double scale) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.outer = outer;
  it->second.scale = scale;
}

// Counts every call, even one that repeats the current value, and logs nothing. It reaches the
// windows that exist now; one built later takes its protection from its own spec.
void FakeWindows::apply_content_protection(bool protect) {
  std::lock_guard<std::mutex> g(mutex_);
  ++calls_;
  protect_ = protect;
  for (auto& [label, w] : windows_) w.protect = protect;
}

void FakeWindows::claim_escape(bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  escape_ = on;
  note(on ? "escape on" : "escape off");
}

// Only records the code, so the test process goes on; a second call overwrites the first code.
void FakeWindows::exit_app(int code) {
  std::lock_guard<std::mutex> g(mutex_);
  exit_code_ = code;
  note("exit " + std::to_string(code));
}

int FakeWindows::protection_calls() const {
  std::lock_guard<std::mutex> g(mutex_);
  return calls_;
}

bool FakeWindows::protected_now() const {
  std::lock_guard<std::mutex> g(mutex_);
  return protect_;
}

// A snapshot for tests that works even while queries are set to fail; later changes do not show in
// it.
std::optional<FakeWindows::Window> FakeWindows::window(std::string_view label) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeWindows::log() const {
  std::lock_guard<std::mutex> g(mutex_);
  return log_;
}

// Forgets the entries only; windows, flags and the exit code stay, so a test can log just the step
// it checks.
void FakeWindows::clear_log() {
  std::lock_guard<std::mutex> g(mutex_);
  log_.clear();
}

bool FakeWindows::escape_held() const {
  std::lock_guard<std::mutex> g(mutex_);
  return escape_;
}

std::optional<int> FakeWindows::exit_code() const {
  std::lock_guard<std::mutex> g(mutex_);
  return exit_code_;
}

void FakeWindows::set_monitor(std::optional<Monitor> monitor) {
  std::lock_guard<std::mutex> g(mutex_);
  monitor_ = monitor;
}

// Every build fails with this text until none is passed.
void FakeWindows::fail_builds(std::optional<std::string> text) {
  std::lock_guard<std::mutex> g(mutex_);
  build_failure_ = std::move(text);
}

// Affects visibility, minimised state, outer frame and scale factor; exists(), labels() and the
// monitor getters still answer.
void FakeWindows::fail_queries(bool fail) {
  std::lock_guard<std::mutex> g(mutex_);
  queries_fail_ = fail;
}

FakeDesktop::FakeDesktop() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "mentovo-test-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in the buffer it is given, so it needs a writable
  // string, and it creates the folder under a unique name.
  char* made = ::mkdtemp(tmpl.data());
  root = made != nullptr ? std::filesystem::path(made) : std::filesystem::path(tmpl);
  clock = std::make_shared<FakeClock>();
  folders = std::make_shared<FakeFolders>(root);
  events = std::make_shared<RecordingEvents>();
  main_thread = std::make_shared<QueuedMainThread>();
  secrets = std::make_shared<MemorySecrets>();
  runtime = std::make_shared<Runtime>();
  windows = std::make_shared<FakeWindows>();
  // Input shares the fake clock, so its entries are stamped with the time the test controls.
  input = std::make_shared<FakeInput>(clock);
  clipboard = std::make_shared<FakeClipboard>();
  keys = std::make_shared<FakeKeyWatcher>();
}

FakeDesktop::~FakeDesktop() {
  // The pools are drained before the folder goes, so that work still running does not use files
  // while they are being deleted.
  runtime->tasks.wait_idle();
  runtime->blocking.wait_idle();
  runtime->writes.wait_idle();
  std::error_code ec;
  // The error_code overload reports a failed removal through `ec` rather than throwing, which in a
  // destructor would end the process.
  std::filesystem::remove_all(root, ec);
}

// The returned App shares ownership of the parts, so what the code does through it shows in this
// object's members. The words are copied: changing them later does not reach an App already handed
// out.
App FakeDesktop::app() const {
  // No opener or launcher: the tests that open things give their own.
  return App{.events = events,
             .main_thread = main_thread,
             .folders = folders,
             .clock = clock,
             .runtime = runtime,
             .secrets = secrets,
             .windows = windows,
             .opener = nullptr,
             .launcher = nullptr,
             .input = input,
             .clipboard = clipboard,
             .keys = keys,
             .words = words};
}

}  // namespace mentovo::fake
