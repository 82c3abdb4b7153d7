// Display tests of the hands: XTest clicks and keys, the clipboard owner and
// the left-button latch against the GTK probe window, and open_link with a
// stand-in xdg-open. Run inside with_display.sh.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

#include "../../support/eventually.hpp"
#include "child_process.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/linux/x11/atspi_accessibility.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/xtest_input.hpp"
#include "platform/linux/xdg_opener.hpp"
#include "screen/act/input_synthesis.hpp"
#include "screen/act/open_link.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/uia_worker.hpp"

// Last: Xlib's macros (Status, None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace mentovo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class X11Input : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    windows_ = std::shared_ptr<x11::X11DesktopWindows>(x11::X11DesktopWindows::open().release());
    input_ = std::shared_ptr<x11::XTestInput>(x11::XTestInput::open().release());
    clipboard_ = std::shared_ptr<x11::X11Clipboard>(x11::X11Clipboard::open().release());
    probe_ = new testing::ChildProcess({MENTOVO_PROBE_WINDOW});
    ready_ = probe_->wait_for_line("ready", 20s);
    uia_ = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>());
  }
  static void TearDownTestSuite() {
    uia_.reset();
    delete probe_;
    clipboard_.reset();
    input_.reset();
    windows_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(windows_ && input_ && clipboard_) << "no display or no XTest";
    ASSERT_TRUE(ready_) << "the probe window did not start";
    app_ = desk_.app();
    app_.clock = make_system_clock();  // the pauses must really pass
    app_.input = input_;
    app_.clipboard = clipboard_;
  }

  static const UiElement* find_control(const std::string& name, const std::string& type) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto w = foreground_window(*windows_);
      if (w && w->title == "Probe Window" && w->rect.w > 50) {
        controls_ = uia_->list_elements(*w, 700);
        for (const auto& e : controls_) {
          if ((name.empty() || e.name == name) && (type.empty() || e.control_type == type)) {
            return &e;
          }
        }
      }
      std::this_thread::sleep_for(100ms);
    }
    return nullptr;
  }

  // Clicks into the entry and selects its text, so typing replaces it.
  void select_entry() {
    const UiElement* entry = find_control("", "Edit");
    ASSERT_TRUE(entry) << "no entry in the probe";
    click_at(app_, entry->x + entry->w / 2, entry->y + entry->h / 2, "left", false);
    // The entry takes the focus on the press; keys before that go elsewhere.
    ASSERT_TRUE(probe_->wait_for_line("released: entry", 5s))
        << "the click did not reach the entry";
    ASSERT_TRUE(press_keys(app_, "ctrl+a"));
  }

  // A rest, on its own thread, until the stir asked for (other stirs of the
  // shared desktop may end a wait first), the stop, or a minute.
  static std::future<std::optional<DesktopStir>> rest_until(bool DesktopStir::*wanted,
                                                            std::stop_token stop) {
    return std::async(std::launch::async, [wanted, stop] {
      const auto until = std::chrono::steady_clock::now() + 60s;
      std::optional<DesktopStir> stir;
      do {
        stir = windows_->wait_for_stir(60s, stop);
      } while (stir && !((*stir).*wanted) && !stop.stop_requested() &&
               std::chrono::steady_clock::now() < until);
      return stir;
    });
  }

  static inline std::shared_ptr<x11::X11DesktopWindows> windows_;
  static inline std::shared_ptr<x11::XTestInput> input_;
  static inline std::shared_ptr<x11::X11Clipboard> clipboard_;
  static inline std::shared_ptr<UiaWorker> uia_;
  static inline testing::ChildProcess* probe_ = nullptr;
  static inline bool ready_ = false;
  static inline std::vector<UiElement> controls_;
  fake::FakeDesktop desk_;
  App app_;
};

TEST_F(X11Input, ClickAtTheSaveButtonActivatesIt) {
  const UiElement* save = find_control("Save", "");
  ASSERT_TRUE(save) << "the accessibility tree never showed Save";
  click_at(app_, save->x + save->w / 2, save->y + save->h / 2, "left", false);
  EXPECT_TRUE(probe_->wait_for_line("clicked: Save", 5s));
}

TEST_F(X11Input, PastedTextArrivesWhole) {
  ASSERT_TRUE(clipboard_->write_text("the user's own text"));
  select_entry();
  ASSERT_TRUE(paste_text(app_, "Grüße — 日本"));
  EXPECT_TRUE(probe_->wait_for_line("entry: Grüße — 日本", 5s));
  auto back = clipboard_->read_text();
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, "the user's own text");
}

// A character on the first level, one that needs Shift and one the layout
// lacks, which borrows a spare key code.
TEST_F(X11Input, KeysOfCharactersTypeThoseCharacters) {
  select_entry();
  for (const char* key : {"k", "?", "ж", "é"}) ASSERT_TRUE(press_keys(app_, key)) << key;
  EXPECT_TRUE(probe_->wait_for_line("entry: k?жé", 5s));
}

TEST_F(X11Input, AnotherClientReadsOurTextAndTakesTheClipboardBack) {
  ASSERT_TRUE(clipboard_->write_text("Grüße — 日本"));
  {
    auto other = x11::X11Clipboard::open();
    ASSERT_TRUE(other);
    auto seen = other->read_text();
    ASSERT_TRUE(seen) << seen.error();
    EXPECT_EQ(*seen, "Grüße — 日本");
    ASSERT_TRUE(other->write_text("theirs"));
    auto ours = clipboard_->read_text();
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_EQ(*ours, "theirs");
  }
  // Its owner has gone, and with it the text.
  auto gone = clipboard_->read_text();
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), kClipboardEmpty);
}

TEST_F(X11Input, ARequestorThatVanishesOrAnOwnerThatNeverAnswersHangsNothing) {
  ASSERT_TRUE(clipboard_->write_text("still here"));
  {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False),
                      XInternAtom(d, "P", False), w, CurrentTime);
    XCloseDisplay(d);
  }
  auto other = x11::X11Clipboard::open();
  // On a busy machine one read may run out of time while the owner deals
  // with the vanished requestor; the owner must still answer soon after.
  auto seen = other->read_text();
  for (int tries = 1; !seen && tries < 3; ++tries) seen = other->read_text();
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ(*seen, "still here");

  // Takes the clipboard and never reads its events.
  Display* mute = XOpenDisplay(nullptr);
  ASSERT_TRUE(mute);
  Window w = XCreateSimpleWindow(mute, DefaultRootWindow(mute), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(mute, XInternAtom(mute, "CLIPBOARD", False), w, CurrentTime);
  XSync(mute, False);
  auto start = std::chrono::steady_clock::now();
  auto r = clipboard_->read_text();
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kClipboardOccupied);
  EXPECT_LT(took, 2500ms);
  XCloseDisplay(mute);
}

// An owner that answers the first request only once a second one has come,
// too late for the first reader, naming a property it never wrote.
TEST_F(X11Input, ALateAnswerToAnEarlierReadIsNotTakenForTheNextOne) {
  Display* slow = XOpenDisplay(nullptr);
  ASSERT_TRUE(slow);
  const Atom clipboard = XInternAtom(slow, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(slow, "UTF8_STRING", False);
  Window w = XCreateSimpleWindow(slow, DefaultRootWindow(slow), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(slow, clipboard, w, CurrentTime);
  XSync(slow, False);
  std::thread owner([&] {
    std::vector<XSelectionRequestEvent> waiting;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (waiting.size() < 2 && std::chrono::steady_clock::now() < deadline) {
      XEvent e;
      XNextEvent(slow, &e);
      if (e.type == SelectionRequest && e.xselectionrequest.target == utf8) {
        waiting.push_back(e.xselectionrequest);
      } else if (e.type == SelectionRequest) {
        XSelectionEvent no{SelectionNotify,
                           0,
                           True,
                           slow,
                           e.xselectionrequest.requestor,
                           clipboard,
                           e.xselectionrequest.target,
                           None,
                           e.xselectionrequest.time};
        XSendEvent(slow, no.requestor, False, 0, reinterpret_cast<XEvent*>(&no));
        XFlush(slow);
      }
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      const auto& r = waiting[i];
      if (i == 1) {
        // The reader sees the stale answer first; a reader that takes it finds no property.
        std::this_thread::sleep_for(200ms);
        const char fresh[] = "fresh";
        XChangeProperty(slow, r.requestor, r.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(fresh), 5);
      }
      XSelectionEvent yes{SelectionNotify, 0,        True,       slow,  r.requestor,
                          clipboard,       r.target, r.property, r.time};
      XSendEvent(slow, r.requestor, False, 0, reinterpret_cast<XEvent*>(&yes));
      XFlush(slow);
    }
  });
  auto first = clipboard_->read_text();  // runs out of time
  auto second = clipboard_->read_text();
  owner.join();
  XCloseDisplay(slow);
  EXPECT_FALSE(first);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, "fresh");
}

TEST_F(X11Input, AClickShorterThanAnyPollIsSeenOnceByTheLatch) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  XTestFakeMotionEvent(d, -1, 5, 5, CurrentTime);  // the bare desktop
  XSync(d, False);
  const auto until = [&](bool wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool now = !wanted;
    while ((now = windows_->left_button_down()) != wanted &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    return now == wanted;
  };
  ASSERT_TRUE(until(false));  // earlier clicks forgotten
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  // However late the events arrive, one click is one unbroken run of true.
  EXPECT_TRUE(until(true));
  EXPECT_TRUE(until(false));
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(windows_->left_button_down()) << "the click read again at poll " << i;
    std::this_thread::sleep_for(5ms);
  }
}

// Writes a property again with the value it has: the server reports a change
// to whoever listens, and nothing on the desktop is different.
bool touch_property(Display* d, Window window, const char* name) {
  Atom atom = XInternAtom(d, name, False), type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                         &left, &data) != Success ||
      type == None) {
    return false;
  }
  XChangeProperty(d, window, atom, type, format, PropModeReplace, data, static_cast<int>(count));
  XFree(data);
  XSync(d, False);
  return true;
}

TEST_F(X11Input, ARestEndsOnTheFirstMoveAfterStillnessAndOnAStop) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  // A move that surely moves, and its stir taken: the pointer is still.
  const int first = windows_->cursor_pos().value_or(ScreenPoint{}).x == 6 ? 7 : 6;
  std::stop_source stop;
  auto settled = rest_until(&DesktopStir::pointer, stop.get_token());
  XTestFakeMotionEvent(d, -1, first, first, CurrentTime);
  XSync(d, False);
  ASSERT_EQ(settled.wait_for(10s), std::future_status::ready);

  auto moved = rest_until(&DesktopStir::pointer, stop.get_token());
  XTestFakeMotionEvent(d, -1, 40, 50, CurrentTime);
  XSync(d, False);
  const bool woke = moved.wait_for(10s) == std::future_status::ready;
  auto stopped = rest_until(&DesktopStir::pointer, stop.get_token());
  stop.request_stop();
  ASSERT_TRUE(woke);
  EXPECT_TRUE(moved.get().value_or(DesktopStir{}).pointer);
  EXPECT_EQ(windows_->cursor_pos(), (ScreenPoint{40, 50}));
  // A rest asked to stop ends at once, whatever else it heard.
  EXPECT_EQ(stopped.wait_for(10s), std::future_status::ready);
  XCloseDisplay(d);
}

// A global hotkey grabs the keyboard while it is pressed, and the server
// tells of the focus going and coming back: that is no change of window.
TEST_F(X11Input, AGlobalHotkeyPressIsNoChangeOfWindow) {
  Display* grabber = XOpenDisplay(nullptr);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(grabber && d);
  const KeyCode key = XKeysymToKeycode(grabber, XK_F9);
  XGrabKey(grabber, key, AnyModifier, DefaultRootWindow(grabber), False, GrabModeAsync,
           GrabModeAsync);
  XSync(grabber, False);
  std::stop_source stop;
  auto settled = rest_until(&DesktopStir::pointer, stop.get_token());
  XTestFakeMotionEvent(d, -1, 11, 11, CurrentTime);
  XSync(d, False);
  ASSERT_EQ(settled.wait_for(10s), std::future_status::ready);

  // The motion after the press ends the rest; the press before it must not
  // have counted as a change of window.
  auto rest = rest_until(&DesktopStir::pointer, stop.get_token());
  XTestFakeKeyEvent(d, key, True, CurrentTime);
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  XTestFakeMotionEvent(d, -1, 12, 12, CurrentTime);
  XSync(d, False);
  const bool woke = rest.wait_for(10s) == std::future_status::ready;
  stop.request_stop();
  ASSERT_TRUE(woke);
  EXPECT_EQ(rest.get(), (DesktopStir{true, false}));
  XCloseDisplay(d);
  XCloseDisplay(grabber);
}

TEST_F(X11Input, ARestEndsWhenTheActiveWindowOrItsTitleChanges) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  const Window root = DefaultRootWindow(d);
  auto all = windows_->top_level_windows().value_or(std::vector<std::uint64_t>{});
  auto named = std::find_if(all.begin(), all.end(), [](std::uint64_t w) {
    return windows_->window_title(w) == "Probe Window";
  });
  ASSERT_NE(named, all.end());
  const auto probe = static_cast<Window>(*named);
  // The window manager names it active: the rest follows it.
  windows_->activate(*named);
  auto active_now = [&] {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window w = None;
    if (XGetWindowProperty(d, root, active, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                           &data) == Success &&
        data != nullptr && count == 1) {
      w = static_cast<Window>(*reinterpret_cast<long*>(data));
    }
    XFree(data);
    return w;
  };
  testing::eventually([&] { return active_now() == probe; }, 10s, 10ms);
  ASSERT_EQ(active_now(), probe);
  struct Case {
    Window window;
    const char* property;
  };
  for (const Case& c : {Case{root, "_NET_ACTIVE_WINDOW"}, Case{probe, "_NET_WM_NAME"}}) {
    std::stop_source give_up;
    auto rest = rest_until(&DesktopStir::window, give_up.get_token());
    EXPECT_TRUE(touch_property(d, c.window, c.property)) << c.property;
    const bool woke = rest.wait_for(10s) == std::future_status::ready;
    give_up.request_stop();
    EXPECT_TRUE(woke) << c.property;
    EXPECT_TRUE(rest.get().value_or(DesktopStir{}).window) << c.property;
  }
  XCloseDisplay(d);
}

// Counts the wheel clicks (raw presses of buttons 4 and 5) the server sees.
class WheelCounter {
 public:
  WheelCounter() : d_(XOpenDisplay(nullptr)) {
    int event = 0, error = 0, major = 2, minor = 2;
    if (d_ == nullptr || !XQueryExtension(d_, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(d_, &major, &minor) != Success) {
      return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(d_, DefaultRootWindow(d_), &mask, 1);
    XSync(d_, False);
    ready_ = true;
  }
  ~WheelCounter() {
    if (d_ != nullptr) XCloseDisplay(d_);
  }
  bool ready() const { return ready_; }

  // {up, down} once at least `expected` have come (or 10 s have passed)
  // and no more came for half a second: one too many is still caught.
  std::pair<int, int> settle(std::pair<int, int> expected) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto quiet_since = std::chrono::steady_clock::now();
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      const bool reached = up_ >= expected.first && down_ >= expected.second;
      if ((reached && now - quiet_since >= 500ms) || now > deadline) break;
      XSync(d_, False);
      bool any = false;
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode_ ||
            !XGetEventData(d_, &e.xcookie)) {
          continue;
        }
        const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
        if (raw->detail == 4) ++up_;
        if (raw->detail == 5) ++down_;
        XFreeEventData(d_, &e.xcookie);
        any = true;
      }
      if (any) quiet_since = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(20ms);
    }
    return {up_, down_};
  }

 private:
  Display* d_;
  int opcode_ = 0;
  bool ready_ = false;
  int up_ = 0, down_ = 0;
};

// A model's wheel of billions of notches must not keep the hands busy for
// hours: it is cut short; small wheels are sent whole.
TEST_F(X11Input, AHugeWheelIsCutShort) {
  WheelCounter counter;
  ASSERT_TRUE(counter.ready()) << "no XInput 2";
  input_->move_cursor(5, 5);  // the bare desktop
  input_->wheel(std::numeric_limits<std::int64_t>::max());
  input_->wheel(-3);
  const std::pair<int, int> first{3, x11::kMostWheelNotches};
  EXPECT_EQ(counter.settle(first), first);
  input_->wheel(std::numeric_limits<std::int64_t>::min());
  const std::pair<int, int> both{3 + x11::kMostWheelNotches, x11::kMostWheelNotches};
  EXPECT_EQ(counter.settle(both), both);
}

// A stand-in xdg-open that writes its argument count and arguments.
class OpenLink : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = desk_.root / "bin";
    fs::create_directories(bin_);
    log_ = desk_.root / "opened.txt";
    std::ofstream script(bin_ / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << log_.string() << "'\n";
    script.close();
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    old_path_ = getenv("PATH");
    setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
    app_ = desk_.app();
    app_.opener = make_xdg_opener();
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  std::string opened(std::chrono::milliseconds wait) const {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(log_);
      std::stringstream s;
      s << in.rdbuf();
      if (!s.str().empty()) return s.str();
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }

  fake::FakeDesktop desk_;
  App app_;
  fs::path bin_, log_;
  std::string old_path_;
};

TEST_F(OpenLink, BadLinksNeverReachTheHandler) {
  const std::string bad[] = {
      "",
      "http://example.org/",
      "https://example.org/a b",
      "https://example.org/\"x",
      "https://example.org/\xc2\x85x",
      "https://example.org/\nx",
      "https://example.org/\x7f",
      "https://" + std::string(1993, 'a'),
  };
  for (const auto& url : bad) {
    auto r = open_link(app_, url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error(), kLinkRefused);
  }
  EXPECT_EQ(opened(500ms), "");
}

TEST_F(OpenLink, AGoodLinkIsTheHandlersOneArgument) {
  const std::string url = "https://example.org/a?b=1&c=$(touch${IFS}pwned);'x'";
  ASSERT_TRUE(open_link(app_, "  " + url + " "));
  EXPECT_EQ(opened(5s), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace
}  // namespace mentovo
