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

void FakeClock::advance(std::chrono::milliseconds d) {
  std::lock_guard<std::mutex> g(mutex_);
  now_ += d;
  wall_ += d;
}

void FakeClock::set_wall(WallTime t) {
  std::lock_guard<std::mutex> g(mutex_);
  wall_ = t;
}

std::optional<std::filesystem::path> FakeFolders::config_dir() const {
  return root_ / "config" / kBundleId;
}
std::optional<std::filesystem::path> FakeFolders::documents_dir() const {
  return root_ / "Documents";
}
std::optional<std::filesystem::path> FakeFolders::data_dir() const {
  return root_ / "data" / kBundleId;
}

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

void QueuedMainThread::post(std::function<void()> job) {
  std::lock_guard<std::mutex> g(mutex_);
  jobs_.push_back(std::move(job));
}

int QueuedMainThread::run_pending() {
  int ran = 0;
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> g(mutex_);
      batch.swap(jobs_);
    }
    if (batch.empty()) return ran;
    for (auto& job : batch) {
      job();
      ++ran;
    }
  }
}

std::optional<std::string> MemorySecrets::load(std::string_view name) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemorySecrets::save(std::string_view name, std::string_view value) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!available) return false;
  values_[std::string(name)] = std::string(value);
  return true;
}

void FakeWindows::apply_content_protection(bool protect) {
  std::lock_guard<std::mutex> g(mutex_);
  ++calls_;
  protect_ = protect;
}

int FakeWindows::protection_calls() const {
  std::lock_guard<std::mutex> g(mutex_);
  return calls_;
}

bool FakeWindows::protected_now() const {
  std::lock_guard<std::mutex> g(mutex_);
  return protect_;
}

FakeDesktop::FakeDesktop() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "mentovo-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  root = made != nullptr ? std::filesystem::path(made) : std::filesystem::path(tmpl);
  clock = std::make_shared<FakeClock>();
  folders = std::make_shared<FakeFolders>(root);
  events = std::make_shared<RecordingEvents>();
  main_thread = std::make_shared<QueuedMainThread>();
  secrets = std::make_shared<MemorySecrets>();
  runtime = std::make_shared<Runtime>();
  windows = std::make_shared<FakeWindows>();
}

FakeDesktop::~FakeDesktop() {
  runtime->tasks.wait_idle();
  runtime->blocking.wait_idle();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

App FakeDesktop::app() const {
  return App{events, main_thread, folders, clock, runtime, secrets, windows};
}

}  // namespace mentovo::fake
