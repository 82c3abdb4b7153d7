// Display tests: the X11 and AT-SPI services against a GTK window whose
// controls are known. Run inside with_display.sh.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <algorithm>
#include <thread>

#include "../../support/eventually.hpp"
#include "child_process.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/linux/x11/atspi_accessibility.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/x11_repaint_watch.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/x_error_trap.hpp"
#include "screen/look/capture.hpp"
#include "screen/look/element_list.hpp"
#include "screen/look/label_search.hpp"
#include "screen/look/look_at_window.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/track_active_window.hpp"
#include "screen/look/uia_worker.hpp"

// Last: Xlib's macros (Status, None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace mentovo {
namespace {

using namespace std::chrono_literals;

struct Rgb {
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  const std::uint8_t* at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 3]; }
};

Rgb decode(const std::string& b64) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : b64) {
    if (c == '=') break;
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
                                   : 63;
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  Rgb out;
  tjhandle h = tjInitDecompress();
  int sub = 0, cs = 0;
  if (tjDecompressHeader3(h, bytes.data(), bytes.size(), &out.width, &out.height, &sub, &cs) == 0) {
    out.pixels.resize(std::size_t(out.width) * out.height * 3);
    tjDecompress2(h, bytes.data(), bytes.size(), out.pixels.data(), out.width, 0, out.height,
                  TJPF_RGB, 0);
  }
  tjDestroy(h);
  return out;
}

// Count of clearly red (or, with blue set, blue) pixels in a shot-space box.
int red_pixels(const Rgb& img, int x0, int y0, int x1, int y1, bool blue = false) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
      const auto* p = img.at(x, y);
      if (p[blue ? 2 : 0] > 200 && p[1] < 60 && p[blue ? 0 : 2] < 60) ++n;
    }
  }
  return n;
}

// A solid red window standing in for one of ours (the panel, an overlay);
// in blue, a popup of another program (an open menu) when not passed as ours.
class RedWindow final : public OwnWindows {
 public:
  RedWindow(int x, int y, int w, int h, unsigned long pixel = 0xff0000)
      : rect_{static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
              static_cast<double>(h)} {
    display_ = XOpenDisplay(nullptr);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = pixel;
    attrs.event_mask = StructureNotifyMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0, CopyFromParent,
                            InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    map();
  }
  ~RedWindow() override {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  std::vector<std::uint64_t> window_ids() override { return {window_}; }
  int hidings = 0;

 protected:
  // As the shell does it: unmapped, then waited for until the screen shows
  // what lay below.
  std::vector<std::string> hide_shown(const Rect&) override {
    if (!mapped_) return {};
    ++hidings;
    if (watch_) watch_->begin({window_}, {rect_});
    XUnmapWindow(display_, window_);
    XFlush(display_);
    if (watch_)
      watch_->wait(90ms);
    else
      wait_for(UnmapNotify);
    mapped_ = false;
    return {"red"};
  }
  void show_again(const std::vector<std::string>&) override { map(); }

 private:
  void map() {
    XMapRaised(display_, window_);
    wait_for(MapNotify);
    mapped_ = true;
  }
  void wait_for(int type) {
    XSync(display_, False);
    XEvent e;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (XCheckTypedWindowEvent(display_, window_, type, &e)) return;
      std::this_thread::sleep_for(5ms);
    }
  }
  Display* display_;
  Window window_;
  Rect rect_;
  std::unique_ptr<x11::RepaintWatch> watch_ = x11::RepaintWatch::open();
  bool mapped_ = false;
};

// The user's accessibility key as the settings hold it; empty when unreadable.
std::string accessibility_key() {
  std::string out;
  if (FILE* p = popen("gsettings get org.gnome.desktop.interface toolkit-accessibility 2>/dev/null",
                      "r")) {
    char buf[64];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool key_becomes(const std::string& value) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (accessibility_key() != value) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Runs before the suite below starts its own worker.
TEST(AccessibilitySwitch, TheUsersSettingIsPutBackWhenTheReaderEnds) {
  const std::string before = accessibility_key();
  ASSERT_EQ(before, "false") << "run with settings of a fresh user";
  auto reader = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>());
  ASSERT_TRUE(reader);
  reader->list_elements(WindowInfo{}, 700);  // served once started
  EXPECT_TRUE(key_becomes("true")) << "the switch was never turned on";
  reader.reset();
  EXPECT_TRUE(key_becomes(before)) << "left " << accessibility_key();
}

class X11Screen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    windows_ = std::shared_ptr<x11::X11DesktopWindows>(x11::X11DesktopWindows::open().release());
    capture_ = std::shared_ptr<x11::X11ScreenCapture>(x11::X11ScreenCapture::open().release());
    probe_ = new testing::ChildProcess({MENTOVO_PROBE_WINDOW});
    ready_ = probe_->wait_for_line("ready", 20s);
    uia_ = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>());
  }
  static void TearDownTestSuite() {
    uia_.reset();
    delete probe_;
    capture_.reset();
    windows_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(windows_ && capture_) << "no display";
    ASSERT_TRUE(ready_) << "the probe window did not start";
    App app = desk_.app();
    app.clock = make_system_clock();  // the settle time must really pass
    core_ = Core::create(app);
  }

  // The probe window once it is in front, as the tracker reads it.
  static std::optional<WindowInfo> probe_window() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto w = foreground_window(*windows_);
      if (w && w->title == "Probe Window" && w->rect.w > 50) return w;
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  static std::vector<UiElement> elements_of(const WindowInfo& w) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<UiElement> list;
    while (std::chrono::steady_clock::now() < deadline) {
      list = uia_->list_elements(w, 700);
      for (const auto& e : list) {
        if (e.name == "Save") return list;
      }
      std::this_thread::sleep_for(100ms);
    }
    return list;
  }

  static const UiElement* find(const std::vector<UiElement>& list, const std::string& name) {
    for (const auto& e : list) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }

  ScreenServices services(std::shared_ptr<OwnWindows> own) const {
    return ScreenServices{Desktop{windows_, capture_, std::move(own)}, uia_};
  }

  static inline std::shared_ptr<x11::X11DesktopWindows> windows_;
  static inline std::shared_ptr<x11::X11ScreenCapture> capture_;
  static inline std::shared_ptr<UiaWorker> uia_;
  static inline testing::ChildProcess* probe_ = nullptr;
  static inline bool ready_ = false;
  fake::FakeDesktop desk_;
  std::shared_ptr<Core> core_;
};

TEST_F(X11Screen, TheProbeIsTheForegroundWindowWithItsTitleAndProcess) {
  auto w = probe_window();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->pid, probe_->pid());
  EXPECT_EQ(w->app, "probe_window");
  EXPECT_GE(w->rect.w, 420);  // the client is 420 wide; the frame adds borders
  EXPECT_LT(w->rect.w, 460);
  EXPECT_EQ(windows_->window_kind(w->handle), WindowKind::normal);

  track_active_window(*core_, *windows_);
  auto stored = core_->active_window.copy();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "Probe Window");
  auto events = desk_.events->qev();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["type"], "target");
  EXPECT_EQ(events.back()["title"], "Probe Window");
}

TEST_F(X11Screen, LookGivesAScaledShotAndTheVisibleControls) {
  auto w = probe_window();
  ASSERT_TRUE(w);
  ASSERT_TRUE(find(elements_of(*w), "Save")) << "the accessibility tree never showed Save";

  auto look = look_at_window(*core_, services(nullptr), *w, 300);
  ASSERT_TRUE(look) << look.error();
  EXPECT_EQ(look->rect, w->rect);
  EXPECT_EQ(look->shot.width, 300u);
  EXPECT_EQ(look->shot.height,
            static_cast<std::uint32_t>(std::lround(w->rect.h * 300 / w->rect.w)));
  EXPECT_DOUBLE_EQ(look->shot.scale, 300 / w->rect.w);
  Rgb img = decode(look->shot.jpeg);
  EXPECT_EQ(img.width, 300);
  EXPECT_EQ(img.height, static_cast<int>(look->shot.height));

  const UiElement* save = find(look->elements, "Save");
  ASSERT_TRUE(save);
  EXPECT_EQ(save->control_type, "Button");
  EXPECT_TRUE(save->enabled);
  ASSERT_TRUE(find(look->elements, "hello") || find(look->elements, "Open"));
  const UiElement* open = find(look->elements, "Open");
  ASSERT_TRUE(open);
  EXPECT_TRUE(find(look->elements, "Beta")) << "the rows of the list are missing";
  EXPECT_FALSE(find(look->elements, "Far Below")) << "a control scrolled out of view was listed";
  bool has_edit = false;
  for (const auto& e : look->elements) has_edit = has_edit || e.control_type == "Edit";
  EXPECT_TRUE(has_edit);

  std::string text = element_list_text(look->shot, look->elements, look->rect);
  std::string line;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t nl = text.find('\n', start);
    std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (l.rfind(save->id + "|Button|Save|", 0) == 0) line = l;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  ASSERT_FALSE(line.empty()) << text;
  int x = 0, y = 0, bw = 0, bh = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + line.rfind('|') + 1, "%d,%d,%d,%d", &x, &y, &bw, &bh), 4);
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + bw, 300);
  EXPECT_LE(y + bh, static_cast<int>(look->shot.height));
  EXPECT_GT(bw, 5);
  EXPECT_EQ(text.find("Far Below"), std::string::npos);

  // The live rectangle of an element of that list, within its 400 ms.
  auto started = std::chrono::steady_clock::now();
  auto live = uia_->element_rect(save->id);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 400ms);
  ASSERT_TRUE(live);
  EXPECT_EQ(*live, (Rect{save->x, save->y, save->w, save->h}));
}

// With a compositing manager the probe's own picture holds none of ours, so
// nothing needs hiding; a popup of another program over it (an open menu)
// must still be in the shot, so then ours are hidden and the screen is taken.
TEST_F(X11Screen, OurWindowOverTheProbeIsAbsentFromTheShot) {
  auto w = probe_window();
  ASSERT_TRUE(w);
  const int x = static_cast<int>(w->rect.x), y = static_cast<int>(w->rect.y);
  auto full = static_cast<std::uint32_t>(w->rect.w);
  struct Case {
    const char* name;
    bool menu;
  };
  for (const Case c : {Case{"ours alone", false}, Case{"ours and a menu", true}}) {
    SCOPED_TRACE(c.name);
    auto own = std::make_shared<RedWindow>(x + 60, y + 60, 200, 120);
    std::unique_ptr<RedWindow> menu;
    if (c.menu) menu = std::make_unique<RedWindow>(x + 20, y + 20, 30, 90, 0x0000ff);
    // The compositor paints a mapped window a little after the map: the red
    // (and blue) pixels in captures of the probe, once there are enough.
    auto on_screen = [&](bool blue, int enough) {
      int n = 0;
      testing::eventually(
          [&] {
            auto shot = capture_window(*capture_, w->rect, full);
            EXPECT_TRUE(shot) << shot.error();
            if (!shot) return true;
            n = red_pixels(decode(shot->jpeg), 0, 0, 100000, 100000, blue);
            return n > enough;
          },
          10s, 50ms);
      return n;
    };
    // Without hiding, the red window is in the picture...
    EXPECT_GT(on_screen(false, 20000), 20000);
    if (menu) {
      EXPECT_GT(on_screen(true, 2000), 2000);
    }

    // ...in the look it is not, the menu is, and ours is back afterwards.
    auto look = look_at_window(*core_, services(own), *w, full);
    ASSERT_TRUE(look) << look.error();
    const Rgb shot = decode(look->shot.jpeg);
    EXPECT_EQ(red_pixels(shot, 0, 0, 100000, 100000), 0);
    EXPECT_EQ(red_pixels(shot, 20, 20, 50, 110, true) > 2000, c.menu);
    EXPECT_EQ(own->hidings, c.menu ? 1 : 0);
    EXPECT_GT(on_screen(false, 20000), 20000);
  }
}

TEST_F(X11Screen, AClickAtTheCentreOfAReportedRectangleLandsOnThatControl) {
  auto w = probe_window();
  ASSERT_TRUE(w);
  auto list = elements_of(*w);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  for (const char* name : {"Save", "Open"}) {
    const UiElement* e = find(list, name);
    ASSERT_TRUE(e) << name;
    XTestFakeMotionEvent(d, -1, static_cast<int>(e->x + e->w / 2),
                         static_cast<int>(e->y + e->h / 2), 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    EXPECT_TRUE(probe_->wait_for_line(std::string("clicked: ") + name, 5s)) << name;
  }
  XCloseDisplay(d);
}

TEST_F(X11Screen, RegionsOutsideTheScreenFailAsCaptureFailures) {
  auto shot = capture_window(*capture_, {5000, 5000, 100, 100}, 1280);
  ASSERT_FALSE(shot);
  EXPECT_EQ(shot.error().rfind("capture failed: ", 0), 0u) << shot.error();
  auto monitors = capture_->monitors();
  ASSERT_TRUE(monitors);
  ASSERT_FALSE(monitors->empty());
  EXPECT_EQ(monitors->front(), (MonitorRect{0, 0, 1920, 1080}));
}

TEST_F(X11Screen, ApplicationsWithoutACacheGiveTheSameList) {
  auto w = probe_window();
  ASSERT_TRUE(w);
  auto cached = elements_of(*w);
  auto worker = UiaWorker::start(
      std::make_shared<x11::AtspiAccessibility>(5000ms, x11::AtspiReading{.use_cache = false}));
  auto queried = worker->list_elements(*w, 700);
  ASSERT_FALSE(cached.empty());
  ASSERT_EQ(queried.size(), cached.size());
  for (std::size_t i = 0; i < cached.size(); ++i) {
    EXPECT_EQ(queried[i].name, cached[i].name) << i;
    EXPECT_EQ(queried[i].control_type, cached[i].control_type) << i;
    EXPECT_EQ((Rect{queried[i].x, queried[i].y, queried[i].w, queried[i].h}),
              (Rect{cached[i].x, cached[i].y, cached[i].w, cached[i].h}))
        << i;
    EXPECT_EQ(queried[i].enabled, cached[i].enabled) << i;
  }
}

int g_other_errors = 0;
int count_other_error(Display*, XErrorEvent*) {
  ++g_other_errors;
  return 0;
}

TEST_F(X11Screen, XErrorsOfVanishedWindowsAreRecordedNotFatal) {
  const std::uint64_t gone = 0x3fffff1;  // no such window
  EXPECT_EQ(windows_->frame_rect(gone), std::nullopt);
  EXPECT_EQ(windows_->window_title(gone), "");
  EXPECT_EQ(windows_->window_pid(gone), 0);
  EXPECT_EQ(windows_->window_kind(gone), WindowKind::normal);

  // A handler set after ours (as GDK sets its own) is chained behind ours:
  // it still gets the errors of requests outside our traps.
  XSetErrorHandler(count_other_error);
  EXPECT_EQ(windows_->frame_rect(gone), std::nullopt);
  EXPECT_EQ(g_other_errors, 0);
  Display* d = XOpenDisplay(nullptr);
  XMapWindow(d, static_cast<Window>(gone));
  XSync(d, False);
  EXPECT_EQ(g_other_errors, 1);
  XCloseDisplay(d);
}

TEST_F(X11Screen, AHungApplicationCannotHoldTheWorker) {
  auto w = probe_window();
  ASSERT_TRUE(w);
  auto worker = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>(1000ms));
  auto answers = [&] {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::vector<UiElement> list;
    while (list.empty() && std::chrono::steady_clock::now() < deadline) {
      list = worker->list_elements(*w, 700);
    }
    return !list.empty();
  };
  ASSERT_TRUE(answers());
  probe_->signal(SIGSTOP);
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(worker->list_elements(*w, 700).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(worker->element_rect("e0"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  probe_->signal(SIGCONT);
  EXPECT_TRUE(answers()) << "the worker did not serve again once the application answered";
}

TEST_F(X11Screen, AMinimisedWindowIsNotLookedAt) {
  auto w = probe_window();
  ASSERT_TRUE(w);
  Display* d = XOpenDisplay(nullptr);
  XIconifyWindow(d, static_cast<Window>(w->handle), DefaultScreen(d));
  XSync(d, False);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (window_frame_rect(*windows_, w->handle) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  auto look = look_at_window(*core_, services(nullptr), *w, 1280);
  ASSERT_FALSE(look);
  EXPECT_EQ(look.error(), kMinimisedText);
  XMapRaised(d, static_cast<Window>(w->handle));
  XSync(d, False);
  XCloseDisplay(d);
  // Mapping alone need not give the focus back; the later tests want it in front.
  windows_->activate(w->handle);
  EXPECT_TRUE(probe_window());
}

// Another application's window in front, as the tracker reads it: its
// title starts with the text; any process when pid is 0.
std::optional<WindowInfo> front_window(DesktopWindows& windows, const std::string& title,
                                       std::int64_t pid, std::chrono::seconds patience = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    auto w = foreground_window(windows);
    if (w && w->title.rfind(title, 0) == 0 && (pid == 0 || w->pid == pid) && w->rect.w > 50) {
      return w;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

bool inside(const UiElement& e, const Rect& r) {
  return e.x >= r.x && e.y >= r.y && e.x + e.w <= r.x + r.w + 1 && e.y + e.h <= r.y + r.h + 1;
}

// The list once it holds a control whose name starts with the text.
std::vector<UiElement> list_with(UiaWorker& uia, const WindowInfo& w, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::vector<UiElement> list;
  while (std::chrono::steady_clock::now() < deadline) {
    list = uia.list_elements(w, 700);
    for (const auto& e : list) {
      if (e.name.rfind(text, 0) == 0) return list;
    }
    std::this_thread::sleep_for(200ms);
  }
  return list;
}

const UiElement* starting_with(const std::vector<UiElement>& list, const std::string& text,
                               const std::string& type) {
  for (const auto& e : list) {
    if (e.name.rfind(text, 0) == 0 && e.control_type == type) return &e;
  }
  return nullptr;
}

// None of ours is shown; counts the times it was asked to hide them.
class NoWindowsShown final : public OwnWindows {
 public:
  std::vector<std::uint64_t> window_ids() override { return {}; }
  int hidings = 0;

 protected:
  std::vector<std::string> hide_shown(const Rect&) override {
    ++hidings;
    return {};
  }
  void show_again(const std::vector<std::string>&) override {}
};

// Mean difference per colour value of two pictures of one size.
double mean_difference(const Rgb& a, const Rgb& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
  return sum / static_cast<double>(a.pixels.size());
}

// The application's own picture, read without hiding anything, is what the
// screen shows of it: the same place, size, colours and depth handling.
void expect_picture_as_on_screen(const Desktop& desktop, NoWindowsShown& own, const WindowInfo& w) {
  const auto width = static_cast<std::uint32_t>(w.rect.w);
  auto screen = capture_window(*desktop.capture, w.rect, width);
  auto picture = capture_without_own_windows(desktop, w.rect, width, w.handle);
  ASSERT_TRUE(screen && picture);
  EXPECT_EQ(own.hidings, 0) << w.title << ": the screen was taken instead";
  EXPECT_EQ(picture->x, screen->x);
  EXPECT_EQ(picture->y, screen->y);
  EXPECT_LT(mean_difference(decode(picture->jpeg), decode(screen->jpeg)), 6.0) << w.title;
}

// The tests below start applications of their own; the probe is brought
// back in front after each.
class X11Applications : public X11Screen {
 protected:
  void TearDown() override {
    if (auto w = foreground_window(*windows_); !w || w->title != "Probe Window") {
      for (std::uint64_t h : windows_->top_level_windows().value_or(std::vector<std::uint64_t>{})) {
        if (windows_->window_pid(h) == probe_->pid()) windows_->activate(h);
      }
    }
  }
};

TEST_F(X11Applications, WindowPicturesAreWhatTheScreenShows) {
  struct Case {
    std::vector<std::string> argv;
    const char* title;
  };
  const Case cases[] = {{{"/usr/bin/gtk3-widget-factory"}, "gtk3-widget-factory"},
                        {{"/usr/bin/xterm", "-T", "Plain Xterm"}, "Plain Xterm"}};
  for (const Case& c : cases) {
    testing::ChildProcess app(c.argv);
    // A window that opens while another has the keyboard may be left behind.
    std::optional<WindowInfo> w;
    testing::eventually(
        [&] {
          for (std::uint64_t h :
               windows_->top_level_windows().value_or(std::vector<std::uint64_t>{})) {
            if (windows_->window_title(h) == c.title) windows_->activate(h);
          }
          w = front_window(*windows_, c.title, 0, 1s);
          return w.has_value();
        },
        60s);
    ASSERT_TRUE(w) << c.title << " did not come to the front";
    // Settled: drawn once its tree is readable.
    list_with(*uia_, *w, "");
    auto own = std::make_shared<NoWindowsShown>();
    expect_picture_as_on_screen(services(own).desktop, *own, *w);
  }
}

TEST_F(X11Applications, TwinWindowsOfOneProcessListTheFrontOnesControls) {
  testing::ChildProcess twins({MENTOVO_PROBE_WINDOW, "--twins"});
  ASSERT_TRUE(twins.wait_for_line("ready", 20s));
  auto w = front_window(*windows_, "Probe Twin", twins.pid());
  ASSERT_TRUE(w);
  auto list = list_with(*uia_, *w, "Right Only");
  EXPECT_TRUE(find(list, "Right Only"));
  EXPECT_FALSE(find(list, "Left Only")) << "the other window's controls were listed";
}

TEST_F(X11Applications, AScaledGtkWindowReportsItsControlsInPhysicalPixels) {
  testing::ChildProcess scaled(
      {"/usr/bin/env", "GDK_SCALE=2", "PROBE_TITLE=Probe Scaled", MENTOVO_PROBE_WINDOW});
  ASSERT_TRUE(scaled.wait_for_line("ready", 20s));
  auto w = front_window(*windows_, "Probe Scaled", scaled.pid());
  ASSERT_TRUE(w);
  EXPECT_GE(w->rect.w, 840);  // 420 logical pixels, twice
  auto list = list_with(*uia_, *w, "Save");
  const UiElement* save = find(list, "Save");
  ASSERT_TRUE(save);
  EXPECT_TRUE(inside(*save, w->rect))
      << save->x << "," << save->y << " " << save->w << "x" << save->h;
  EXPECT_GT(save->w, 60);
  // The rectangle lies on the button: a click at its centre presses it.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  XTestFakeMotionEvent(d, -1, static_cast<int>(save->x + save->w / 2),
                       static_cast<int>(save->y + save->h / 2), 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_TRUE(scaled.wait_for_line("clicked: Save", 5s));
}

// At scale 2 the factory's window is larger than the screen: its notebook's
// "Page 2" tab lies below the screen's edge and its "Menu" button past the
// right one. Nothing off the screen is listed, so the header's "Page 2" is
// the one a label search finds.
TEST_F(X11Applications, ControlsOffTheScreenAreNeverListed) {
  testing::ChildProcess factory({"/usr/bin/env", "GDK_SCALE=2", "/usr/bin/gtk3-widget-factory"});
  auto w = front_window(*windows_, "gtk3-widget-factory", factory.pid(), 40s);
  ASSERT_TRUE(w) << "gtk3-widget-factory did not come to the front";
  auto screen = capture_->monitors();
  ASSERT_TRUE(screen && !screen->empty());
  const MonitorRect m = screen->front();
  ASSERT_GT(w->rect.x + w->rect.w, m.x + m.w) << "the window is not wider than the screen";
  auto worker = UiaWorker::start(std::make_shared<x11::AtspiAccessibility>());
  ASSERT_TRUE(worker);
  worker->set_screen_areas([capture = capture_] { return monitor_areas(*capture); });
  auto list = list_with(*worker, *w, "Page 2");
  ASSERT_FALSE(list.empty());
  for (const UiElement& e : list) {
    const double cx = e.x + e.w / 2, cy = e.y + e.h / 2;
    EXPECT_TRUE(cx >= m.x && cx < m.x + m.w && cy >= m.y && cy < m.y + m.h)
        << e.name << " at " << e.x << "," << e.y << " " << e.w << "x" << e.h;
  }
  auto page2 = find_element_by_label(list, "Page 2");
  ASSERT_TRUE(page2);
  EXPECT_LT(page2->y + page2->h, m.y + m.h);
}

TEST_F(X11Applications, ABigWindowGivesAtMostTheCapNeverNothing) {
  testing::ChildProcess big({MENTOVO_PROBE_WINDOW, "--labels", "4000"});
  ASSERT_TRUE(big.wait_for_line("ready", 30s));
  auto w = front_window(*windows_, "Probe Labels", big.pid());
  ASSERT_TRUE(w);
  // The cap is the point here, not the reading time: on a machine loaded
  // far past its cores the program's 5 s limit ends this walk with nothing.
  auto patient =
      UiaWorker::start(std::make_shared<x11::AtspiAccessibility>(60s), UiaWaits{.list = 65s});
  ASSERT_TRUE(patient);
  auto list = list_with(*patient, *w, "L");
  ASSERT_FALSE(list.empty());
  EXPECT_LE(list.size(), 700u);
  EXPECT_EQ(list.front().name.rfind("L", 0), 0u);
}

// A window too large to read within the time limit gives what was read in
// time, marked as cut, while its application works through the questions
// left of the read; once it has answered, the next look reads it again,
// though it reports no change. The limit that cuts the read depends on the
// machine: it is halved from one that reads the whole grid until one cuts it.
TEST_F(X11Applications, AReadCutAtItsLimitStandsInWhileTheApplicationAnswers) {
  testing::ChildProcess grid({MENTOVO_PROBE_WINDOW, "--grid"});
  ASSERT_TRUE(grid.wait_for_line("ready", 30s));
  auto w = front_window(*windows_, "Probe Grid", grid.pid());
  ASSERT_TRUE(w);
  const std::size_t whole = list_with(*uia_, *w, "B14-19").size();
  ASSERT_GE(whole, 300u);
  for (auto limit = 2560ms; limit >= 10ms; limit /= 2) {
    auto reader = std::make_shared<x11::AtspiAccessibility>(limit);
    auto worker = UiaWorker::start(reader);
    ASSERT_TRUE(worker);
    const auto cut = worker->list_elements(*w, 700);
    if (cut.empty() || cut.size() >= whole) continue;
    EXPECT_TRUE(reader->last_cut());
    const std::size_t reads = reader->tree_reads();
    // Until the application has answered, every look gives the cut read.
    std::size_t stood_in = 0;
    bool as_cut = true;
    EXPECT_TRUE(testing::eventually(
        [&] {
          const auto again = worker->list_elements(*w, 700);
          if (reader->tree_reads() > reads) return true;
          ++stood_in;
          as_cut = as_cut && reader->last_cut() && again.size() == cut.size();
          return false;
        },
        60s, 100ms))
        << "the cut read was still given after " << stood_in << " looks, limit " << limit.count()
        << " ms";
    EXPECT_TRUE(as_cut) << "a look before the new read gave other than the cut read, or unmarked";
    return;
  }
  GTEST_SKIP() << "no limit cut the read between its start and its end";
}

// A probe of that many labels in front, read by a reader of its own with
// that time limit.
struct LabelsRead {
  LabelsRead(DesktopWindows& windows, const char* labels, std::chrono::milliseconds limit)
      : app({MENTOVO_PROBE_WINDOW, "--labels", labels}),
        reader(std::make_shared<x11::AtspiAccessibility>(limit)),
        worker(UiaWorker::start(reader)) {
    if (app.wait_for_line("ready", 30s)) window = front_window(windows, "Probe Labels", app.pid());
  }
  bool ready() const { return window && worker; }
  std::vector<UiElement> look() { return worker->list_elements(*window, 700); }

  testing::ChildProcess app;
  std::shared_ptr<x11::AtspiAccessibility> reader;
  std::shared_ptr<UiaWorker> worker;
  std::optional<WindowInfo> window;
};

// An application that builds its tree cache for longer than a read may
// wait is not asked for it again, which would be cut again: the reply that
// comes after the cut serves the next read.
TEST_F(X11Applications, ACacheAnsweredAfterTheLimitServesTheNextRead) {
  LabelsRead big(*windows_, "4000", 300ms);
  ASSERT_TRUE(big.ready());
  if (!big.look().empty() || big.reader->cache_asks() != 1) {
    GTEST_SKIP() << "the read was not cut while the cache was built";
  }
  EXPECT_TRUE(testing::eventually([&] { return !big.look().empty(); }, 90s, 100ms))
      << "nothing read once the application had answered";
  EXPECT_EQ(big.reader->cache_asks(), 1u) << "the cache was asked for again";
}

// An application that has not yet answered a read cut at the limit would
// answer new questions only after the old ones: it is not asked again, and
// what was read of it is given, marked as cut, until it has answered.
TEST_F(X11Applications, ABusyApplicationIsNotAskedAgainUntilItHasAnswered) {
  LabelsRead small(*windows_, "40", 500ms);
  ASSERT_TRUE(small.ready());
  const auto holds_last = [](const std::vector<UiElement>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const UiElement& e) { return e.name == "L39"; });
  };
  ASSERT_TRUE(holds_last(list_with(*small.worker, *small.window, "L39")));

  small.app.signal(SIGUSR1);
  ASSERT_TRUE(small.app.wait_for_line("stalling", 10s));
  const std::size_t reads = small.reader->tree_reads();
  small.look();
  ASSERT_EQ(small.reader->tree_reads(), reads + 1);
  ASSERT_TRUE(small.reader->last_cut()) << "a stalled application answered";
  small.look();
  EXPECT_EQ(small.reader->tree_reads(), reads + 1) << "asked again while still answering";
  EXPECT_TRUE(small.reader->last_cut());

  EXPECT_TRUE(testing::eventually(
      [&] { return holds_last(small.look()) && !small.reader->last_cut(); }, 60s, 100ms))
      << "not read again once it had answered";
}

TEST_F(X11Applications, Gtk4CalculatorListsItsEqualsButtonOnTheScreen) {
  testing::ChildProcess calculator({"/usr/bin/gnome-calculator"});
  auto w = front_window(*windows_, "Calculator", calculator.pid());
  ASSERT_TRUE(w) << "gnome-calculator did not come to the front";
  // It sizes its window again after showing it: asked until the list and
  // the window agree, as each look reads the window afresh.
  std::vector<UiElement> list;
  const UiElement* equals = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    w = front_window(*windows_, "Calculator", calculator.pid());
    ASSERT_TRUE(w);
    list = uia_->list_elements(*w, 700);
    equals = starting_with(list, "=", "Button");
    if (equals && inside(*equals, w->rect)) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(equals) << list.size() << " elements";
  // GTK 4.8 names its buttons twice ("= =", "7 7", "mod mod"): read as the
  // label shows, for the model's list and for the label search.
  EXPECT_EQ(equals->name, "=");
  const UiElement* seven = starting_with(list, "7", "Button");
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->name, "7");
  auto mod = find_element_by_label(list, "mod");
  ASSERT_TRUE(mod);
  EXPECT_EQ(mod->name, "mod");
  EXPECT_TRUE(inside(*equals, w->rect))
      << equals->x << "," << equals->y << " " << equals->w << "x" << equals->h << " in "
      << w->rect.x << "," << w->rect.y << " " << w->rect.w << "x" << w->rect.h;
  EXPECT_GT(equals->w, 20);
  EXPECT_TRUE(equals->enabled);
  auto own = std::make_shared<NoWindowsShown>();
  expect_picture_as_on_screen(services(own).desktop, *own, *w);
}

// A browser on a local page of three buttons: each is listed inside the
// window. Browsers start slowly on a loaded machine; each step has its
// deadline.
void expect_three_buttons(UiaWorker& uia, DesktopWindows& windows, const Desktop& desktop) {
  auto w = front_window(windows, "Three Buttons", 0, 90s);
  ASSERT_TRUE(w) << "the browser window did not come to the front";
  std::vector<UiElement> list;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  auto all_there = [&] {
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
      const UiElement* b = starting_with(list, name, "Button");
      if (!b || !inside(*b, w->rect)) return false;
    }
    return true;
  };
  while (std::chrono::steady_clock::now() < deadline) {
    w = front_window(windows, "Three Buttons", 0);
    ASSERT_TRUE(w);
    list = uia.list_elements(*w, 700);
    if (all_there()) break;
    std::this_thread::sleep_for(300ms);
  }
  for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
    const UiElement* b = starting_with(list, name, "Button");
    ASSERT_TRUE(b) << name << " missing from " << list.size() << " elements";
    EXPECT_TRUE(inside(*b, w->rect)) << name << " at " << b->x << "," << b->y;
    EXPECT_GT(b->w, 20) << name;
  }
  auto own = std::make_shared<NoWindowsShown>();
  Desktop with_own = desktop;
  with_own.own = own;
  expect_picture_as_on_screen(with_own, *own, *w);
}

class Browsers : public X11Applications {
 protected:
  void SetUp() override {
    X11Applications::SetUp();
    char folder[] = "/tmp/mentovo-browser-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    folder_ = folder;
    page_ = folder_ + "/three.html";
    FILE* f = std::fopen(page_.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(
        "<!doctype html><title>Three Buttons</title>"
        "<button>Alpha</button> <button>Bravo</button> <button>Charlie</button>\n",
        f);
    std::fclose(f);
  }
  void TearDown() override {
    X11Applications::TearDown();
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string folder_, page_;
};

// Firefox builds its tree once the desktop's accessibility switch is on,
// which the reader turned on when it started.
TEST_F(Browsers, FirefoxListsTheButtonsOfAPage) {
  mkdir((folder_ + "/profile").c_str(), 0700);
  testing::ChildProcess firefox({"/usr/bin/firefox-esr", "--no-remote", "--new-instance",
                                 "--profile", folder_ + "/profile", "file://" + page_});
  expect_three_buttons(*uia_, *windows_, services(nullptr).desktop);
}

// Chromium exposes web pages only when started with this flag.
TEST_F(Browsers, ChromiumListsTheButtonsOfAPage) {
  testing::ChildProcess chromium({"/usr/bin/chromium", "--force-renderer-accessibility",
                                  "--no-first-run", "--no-default-browser-check", "--no-sandbox",
                                  "--user-data-dir=" + folder_ + "/profile", "file://" + page_});
  expect_three_buttons(*uia_, *windows_, services(nullptr).desktop);
}

}  // namespace
}  // namespace mentovo
