#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/core.hpp"
#include "input/ptt_channel.hpp"
#include "input/ptt_keys.hpp"
#include "input/ptt_worker.hpp"
#include "input/push_to_talk.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ms = std::chrono::milliseconds;

constexpr KeyWatchEvent kRightDown{WatchedKey::right_control, true, false};
constexpr KeyWatchEvent kRightRepeat{WatchedKey::right_control, true, true};
constexpr KeyWatchEvent kRightUp{WatchedKey::right_control, false, false};
constexpr KeyWatchEvent kOtherDown{WatchedKey::other, true, false};
constexpr KeyWatchEvent kOtherRepeat{WatchedKey::other, true, true};
constexpr KeyWatchEvent kOtherUp{WatchedKey::other, false, false};

TEST(PttKeys, EventsBecomeCodes) {
  struct Case {
    const char* name;
    std::vector<KeyWatchEvent> events;
    std::vector<PttCode> codes;
  };
  const Case cases[] = {
      {"hold and release", {kRightDown, kRightUp}, {PttCode::down, PttCode::up}},
      {"auto-repeat sends one down",
       {kRightDown, kRightRepeat, kRightRepeat, kRightUp},
       {PttCode::down, PttCode::up}},
      {"other keys while held, repeats included",
       {kRightDown, kOtherDown, kOtherRepeat, kOtherUp, kRightUp},
       {PttCode::down, PttCode::other, PttCode::other, PttCode::up}},
      {"other keys alone", {kOtherDown, kOtherUp}, {}},
      {"release without press", {kRightUp}, {PttCode::up}},
      {"second hold",
       {kRightDown, kRightUp, kRightDown},
       {PttCode::down, PttCode::up, PttCode::down}},
  };
  for (const auto& c : cases) {
    std::atomic<bool> held{false};
    std::vector<PttCode> got;
    for (const auto& e : c.events) {
      if (auto code = ptt_code_for(held, e)) got.push_back(*code);
    }
    EXPECT_EQ(got, c.codes) << c.name;
  }
}

// Codes at given times on the fake clock; nothing left means closed.
class ScriptedSource final : public PttSource {
 public:
  struct Entry {
    int at_ms;
    std::optional<PttCode> code;  // none: the channel closes
  };
  ScriptedSource(fake::FakeClock& clock, std::deque<Entry> entries)
      : clock_(clock), t0_(clock.now()), entries_(std::move(entries)) {}

  PttReceipt next(std::optional<Clock::Instant> deadline) override {
    if (entries_.empty()) return {PttWait::closed, PttCode::down};
    Entry e = entries_.front();
    Clock::Instant when = t0_ + ms(e.at_ms);
    if (deadline && when >= *deadline) {
      move_to(*deadline);
      return {PttWait::timeout, PttCode::down};
    }
    move_to(when);
    entries_.pop_front();
    if (!e.code) return {PttWait::closed, PttCode::down};
    return {PttWait::code, *e.code};
  }

 private:
  void move_to(Clock::Instant t) {
    if (t > clock_.now()) clock_.advance(std::chrono::duration_cast<ms>(t - clock_.now()));
  }
  fake::FakeClock& clock_;
  Clock::Instant t0_;
  std::deque<Entry> entries_;
};

TEST(PttWorker, HoldsTapsAndShortcutsOnTheClock) {
  constexpr auto D = PttCode::down;
  constexpr auto U = PttCode::up;
  constexpr auto O = PttCode::other;
  struct Case {
    const char* name;
    std::deque<ScriptedSource::Entry> script;
    std::vector<std::pair<int, bool>> talk;  // (ms, on)
  };
  const Case cases[] = {
      {"held 1 s", {{0, D}, {1000, U}}, {{300, true}, {1000, false}}},
      {"tapped 200 ms", {{0, D}, {200, U}}, {}},
      {"released at 299 ms", {{0, D}, {299, U}}, {}},
      {"released at 301 ms", {{0, D}, {301, U}}, {{300, true}, {301, false}}},
      {"Right Ctrl+C", {{0, D}, {100, O}, {180, U}}, {}},
      {"typing while talking",
       {{0, D}, {500, O}, {600, O}, {700, D}, {900, U}},
       {{300, true}, {900, false}}},
      {"release with no press", {{0, U}, {50, O}}, {}},
      {"a tap then a hold",
       {{0, D}, {100, U}, {1000, D}, {2000, U}},
       {{1300, true}, {2000, false}}},
      {"closed while pressed", {{0, D}, {100, std::nullopt}}, {}},
      {"closed while talking",
       {{0, D}, {700, std::nullopt}, {800, D}},
       {{300, true}, {700, false}}},
  };
  for (const auto& c : cases) {
    fake::FakeClock clock;
    Clock::Instant t0 = clock.now();
    ScriptedSource source(clock, c.script);
    std::vector<std::pair<int, bool>> talk;
    ptt_worker(source, clock, [&](bool on) {
      talk.emplace_back(static_cast<int>(std::chrono::duration_cast<ms>(clock.now() - t0).count()),
                        on);
    });
    EXPECT_EQ(talk, c.talk) << c.name;
  }
}

TEST(PttChannel, DeliversInOrderTimesOutOnTheClockAndCloses) {
  auto clock = std::make_shared<fake::FakeClock>();
  PttChannel channel(clock);
  ASSERT_TRUE(channel.send(PttCode::down));
  ASSERT_TRUE(channel.send(PttCode::up));
  EXPECT_EQ(channel.next(std::nullopt).code, PttCode::down);
  // A code already waiting beats a deadline that has passed.
  PttReceipt late = channel.next(clock->now() - 1s);
  EXPECT_EQ(late.what, PttWait::code);
  EXPECT_EQ(late.code, PttCode::up);

  // The deadline follows the clock, not real time.
  std::thread mover([&] {
    std::this_thread::sleep_for(60ms);
    clock->advance(300ms);
  });
  PttReceipt timed = channel.next(clock->now() + 300ms);
  mover.join();
  EXPECT_EQ(timed.what, PttWait::timeout);

  channel.close();
  EXPECT_EQ(channel.next(std::nullopt).what, PttWait::closed);
  EXPECT_FALSE(channel.send(PttCode::down));
}

bool wait_for_events(const fake::FakeDesktop& desktop, std::size_t count,
                     fake::FakeClock* advance) {
  for (int i = 0; i < 200; ++i) {
    if (desktop.events->qev().size() >= count) return true;
    if (advance) advance->advance(50ms);
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::vector<json> ptt_events(const fake::FakeDesktop& desktop) {
  std::vector<json> out;
  for (const auto& e : desktop.events->qev()) {
    if (e.value("type", "") == "ptt" || e.value("type", "") == "mood") out.push_back(e);
  }
  return out;
}

TEST(PushToTalk, WatchedKeysReachThePagesAndItStartsOnce) {
  fake::FakeDesktop desktop;
  auto core = Core::create(desktop.app(), {.server_base = "https://srv.test", .access_key = ""});
  int tracked = 0;
  PushToTalk ptt;
  ASSERT_TRUE(ptt.start(core, [&](Core&) { ++tracked; }));
  EXPECT_FALSE(ptt.start(core, [&](Core&) { tracked += 100; }));

  // A tap: the release comes before 300 ms on the clock.
  desktop.keys->send(kRightDown);
  desktop.clock->advance(200ms);
  desktop.keys->send(kRightUp);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(desktop.events->qev().empty());

  // A hold: the clock moves on until talking starts.
  desktop.keys->send(kRightDown);
  ASSERT_TRUE(wait_for_events(desktop, 2, desktop.clock.get()));
  desktop.keys->send(kOtherDown);
  desktop.keys->send(kRightRepeat);
  desktop.keys->send(kRightUp);
  ASSERT_TRUE(wait_for_events(desktop, 3, nullptr));
  EXPECT_EQ(ptt_events(desktop), (std::vector<json>{{{"type", "mood"}, {"mood", "listening"}},
                                                    {{"type", "ptt"}, {"down", true}},
                                                    {{"type", "ptt"}, {"down", false}}}));
  EXPECT_EQ(tracked, 1);
}

}  // namespace
}  // namespace mentovo
