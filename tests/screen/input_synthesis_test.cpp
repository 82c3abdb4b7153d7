/*
 * Checks how key names and combinations are parsed and how key presses, clicks and pastes are
 * played into the desktop. Parsing is tested on plain values; the rest runs against a fake desktop
 * whose input log records each event with a time, so both order and pauses can be compared. A
 * paste goes through the clipboard: read the user's text, write the new one, press ctrl+v, then
 * write the old text back. The last test runs pastes on two threads, because that sequence must
 * not be interleaved with another.
 */
#include "screen/act/input_synthesis.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/fake/fake_desktop.hpp"

namespace mentovo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(KeyCodeForName, NamesAndSingleCharacters) {
  struct Case {
    const char* name;
    std::optional<Key> key;
  };
  // Names are trimmed and matched without regard to case. Anything else must be exactly one
  // character, counted as a code point and not in bytes, and letters are lowered beyond ASCII too.
  // So "日" is a key although it takes three bytes, "ab" is none, and the lone byte 0xff is not
  // valid UTF-8.
  const Case cases[] = {
      {"  CTRL ", Key{NamedKey::control}},
      {"Control", Key{NamedKey::control}},
      {"win", Key{NamedKey::super}},
      {"cmd", Key{NamedKey::super}},
      {"meta", Key{NamedKey::super}},
      {"Return", Key{NamedKey::enter}},
      {"escape", Key{NamedKey::escape}},
      {"delete", Key{NamedKey::del}},
      {"PageDown", Key{NamedKey::page_down}},
      {"f10", Key{NamedKey::f10}},
      {"F12", Key{NamedKey::f12}},
      {"f13", std::nullopt},
      {"f0", std::nullopt},
      {"A", Key{U'a'}},
      {"a", Key{U'a'}},
      {"?", Key{U'?'}},
      {"É", Key{U'é'}},
      {"日", Key{U'日'}},
      {"ab", std::nullopt},
      {"", std::nullopt},
      {"\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_code_for_name(c.name), c.key) << c.name;
  }
}

TEST(ParseKeyCombo, KeysBlanksAndErrors) {
  struct Case {
    const char* combo;
    std::vector<Key> keys;
    const char* error;  // empty: parses
  };
  // Blank pieces are skipped, so "ctrl+" is just control and "+" is an empty list, not an error.
  // The error names the first unknown piece exactly as typed, which is why " foo" leaves two
  // blanks in the message.
  const Case cases[] = {
      {"Ctrl + S", {Key{NamedKey::control}, Key{U's'}}, ""},
      {"ctrl+shift+t", {Key{NamedKey::control}, Key{NamedKey::shift}, Key{U't'}}, ""},
      {"ctrl+", {Key{NamedKey::control}}, ""},
      {"+", {}, ""},
      {"", {}, ""},
      {"enter", {Key{NamedKey::enter}}, ""},
      {"ctrl+foo", {}, "unknown key foo"},
      {"ctrl+ foo", {}, "unknown key  foo"},
      {"bar+baz", {}, "unknown key bar"},
      {"alt+f13", {}, "unknown key f13"},
  };
  for (const auto& c : cases) {
    auto got = parse_key_combo(c.combo);
    // Tests the first character: an empty text means that the combination should parse.
    if (*c.error) {
      ASSERT_FALSE(got) << c.combo;
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got) << c.combo << ": " << got.error();
      EXPECT_EQ(*got, c.keys) << c.combo;
    }
  }
}

// There are three outcomes: an error, a key, or success without a key. A blank piece is the last
// of these, which lets the combination parser skip it.
TEST(ParseKeyName, BlankPieceIsNoKey) {
  auto blank = parse_key_name(" \t");
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->has_value());
}

class InputSynthesisTest : public ::testing::Test {
 protected:
  fake::FakeDesktop desk;
  App app = desk.app();
};

// Keys are released in reverse so that the modifiers are still held when the main key goes up.
TEST_F(InputSynthesisTest, PressKeysHoldsReleasesInReverseAndRefusesBadCombos) {
  ASSERT_TRUE(press_keys(app, "Ctrl + S"));
  EXPECT_THAT(desk.input->log(),
              ElementsAre("key down ctrl", "key down s", "key up s", "key up ctrl"));

  desk.input->clear();
  ASSERT_TRUE(press_keys(app, "ctrl+shift+t"));
  EXPECT_THAT(desk.input->log(), ElementsAre("key down ctrl", "key down shift", "key down t",
                                             "key up t", "key up shift", "key up ctrl"));

  desk.input->clear();
  ASSERT_TRUE(press_keys(app, "ctrl+"));
  EXPECT_THAT(desk.input->log(), ElementsAre("key down ctrl", "key up ctrl"));

  desk.input->clear();
  ASSERT_TRUE(press_keys(app, "é"));
  EXPECT_THAT(desk.input->log(), ElementsAre("key down U+00E9", "key up U+00E9"));

  desk.input->clear();
  // These parse without error but contain no key, so the refusal comes from press_keys itself.
  for (const char* bad : {"+", "", " + "}) {
    auto r = press_keys(app, bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "no keys");
  }
  auto unknown = press_keys(app, "ctrl+foo");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown key foo");
  // The whole combination is parsed before anything is pressed; otherwise "ctrl+foo" would leave
  // control held down.
  EXPECT_TRUE(desk.input->log().empty());
}

TEST_F(InputSynthesisTest, ClickAtButtonsPausesAndCoordinates) {
  click_at(app, 10.4, 19.6, "left", false);
  auto e = desk.input->entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].what, "move 10 20");
  EXPECT_EQ(e[1].what, "down left");
  // The pause between the move and the press is part of the tested behaviour, as are the 60 ms
  // between the two halves of a double click.
  EXPECT_EQ(e[1].at_ms - e[0].at_ms, 40);
  EXPECT_EQ(e[2].what, "up left");

  desk.input->clear();
  click_at(app, 5, 5, "right", true);
  e = desk.input->entries();
  // One move and two press and release pairs: the pointer is not moved again for the second click.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[1].what, "down right");
  EXPECT_EQ(e[2].what, "up right");
  EXPECT_EQ(e[3].what, "down right");
  EXPECT_EQ(e[3].at_ms - e[2].at_ms, 60);
  EXPECT_EQ(e[4].what, "up right");

  struct Case {
    double x, y;
    const char* button;
    std::vector<std::string> log;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Coordinates are rounded, then held within the 32-bit range, with NaN taken as 0; -0.4 becomes
  // 0 and 2.5 becomes 3. Button names are matched exactly, so "Right" and the empty name both fall
  // back to the left button.
  const Case cases[] = {
      {1e12, -1e12, "left", {"move 2147483647 -2147483648", "down left", "up left"}},
      {nan, nan, "left", {"move 0 0", "down left", "up left"}},
      {-0.4, 2.5, "Right", {"move 0 3", "down left", "up left"}},
      {1, 1, "", {"move 1 1", "down left", "up left"}},
  };
  for (const auto& c : cases) {
    desk.input->clear();
    click_at(app, c.x, c.y, c.button, false);
    EXPECT_THAT(desk.input->log(), ElementsAreArray(c.log)) << c.button;
  }
}

TEST_F(InputSynthesisTest, PasteRestoresTheUsersTextAfterTheTargetRead) {
  desk.clipboard->set("the user's text");
  auto start = desk.input->entries().size();
  ASSERT_EQ(start, 0u);
  auto t0 = desk.clock->now();
  ASSERT_TRUE(paste_text(app, "Grüße — 日本"));
  EXPECT_THAT(desk.clipboard->writes(), ElementsAre("Grüße — 日本", "the user's text"));
  EXPECT_THAT(desk.input->log(),
              ElementsAre("key down ctrl", "key down v", "key up v", "key up ctrl"));
  auto e = desk.input->entries();
  // The first key goes down 40 ms after the start, once the new text is on the clipboard.
  EXPECT_EQ(
      e[0].at_ms,
      std::chrono::duration_cast<std::chrono::milliseconds>(t0.time_since_epoch()).count() + 40);
  // Of the 340 ms in all, 300 come after the first key event, which gives the target time to read
  // before the old text returns.
  EXPECT_EQ(desk.clock->now() - t0, std::chrono::milliseconds(340));
  EXPECT_EQ(desk.clipboard->text(), "the user's text");
}

TEST_F(InputSynthesisTest, PasteOverAPictureLeavesThePastedText) {
  // No value stands for a clipboard without text. There is nothing to put back, so a single write
  // is expected.
  desk.clipboard->set(std::nullopt);
  ASSERT_TRUE(paste_text(app, "hello"));
  EXPECT_THAT(desk.clipboard->writes(), ElementsAre("hello"));
  EXPECT_EQ(desk.clipboard->text(), "hello");
}

TEST_F(InputSynthesisTest, PasteReportsAWriteFailureAndPressesNothing) {
  desk.clipboard->set("old");
  desk.clipboard->fail_writes(std::string(kClipboardOccupied));
  auto r = paste_text(app, "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kClipboardOccupied);
  // With the write refused, the clipboard still holds the old text, and pressing ctrl+v would
  // paste that.
  EXPECT_TRUE(desk.input->log().empty());
}

// A failed read does not stop the paste; it only means that no earlier text is known to write
// back.
TEST_F(InputSynthesisTest, PasteAfterAFailedReadRestoresNothing) {
  desk.clipboard->set("old");
  desk.clipboard->fail_reads(std::string(kClipboardNotSupported));
  ASSERT_TRUE(paste_text(app, "new"));
  EXPECT_THAT(desk.clipboard->writes(), ElementsAre("new"));
}

// A clipboard whose write lets a test see whether two pastes overlap.
class OverlapProbe final : public Clipboard {
 public:
  Result<std::string> read_text() override {
    // The read opens a paste, so a count above 1 means that a second paste began before the first
    // had restored its text.
    int now = ++inside_;
    if (now > 1) overlapped = true;
    return std::string("user");
  }
  Status write_text(const std::string& text) override {
    // Recognises the restore by the text that read_text returned, so the pasted texts must differ
    // from "user".
    if (text == "user") --inside_;  // the restore ends one paste
    // Gives the other thread a chance to step in at the point where an overlap would show.
    std::this_thread::yield();
    return ok_status();
  }
  // Atomic because both threads may reach the probe at the same time when pastes do overlap.
  std::atomic<bool> overlapped{false};

 private:
  std::atomic<int> inside_{0};
};

TEST_F(InputSynthesisTest, PastesFromTwoThreadsDoNotInterleave) {
  auto probe = std::make_shared<OverlapProbe>();
  // Only the clipboard is replaced; key presses still go to the fake desktop.
  app.clipboard = probe;
  std::thread a([&] {
    for (int i = 0; i < 200; ++i) (void)paste_text(app, "a");
  });
  std::thread b([&] {
    for (int i = 0; i < 200; ++i) (void)paste_text(app, "b");
  });
  a.join();
  b.join();
  EXPECT_FALSE(probe->overlapped);
}

}  // namespace
}  // namespace mentovo
