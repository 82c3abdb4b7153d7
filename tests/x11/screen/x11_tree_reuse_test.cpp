// Display tests: the tree read over the application's own connection, and
// kept between looks while the application reports no change, against a
// GTK window that changes on signals. Run inside with_display.sh.

#include <gtest/gtest.h>
#include <signal.h>

#include <gio/gio.h>

#include <functional>
#include <thread>

#include "../../support/eventually.hpp"
#include "child_process.hpp"
#include "platform/linux/x11/atspi_accessibility.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "screen/look/other_windows.hpp"
#include "screen/look/uia_worker.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;

const UiElement* named(const std::vector<UiElement>& list, const std::string& name) {
  for (const auto& e : list) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Whether any listener has asked the applications for their controls' moves.
bool moves_asked() {
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (session == nullptr) return false;
  GVariant* address = g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
  g_object_unref(session);
  if (address == nullptr) return false;
  const gchar* where = nullptr;
  g_variant_get(address, "(&s)", &where);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      where,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  g_variant_unref(address);
  if (bus == nullptr) return false;
  GVariant* events = g_dbus_connection_call_sync(
      bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
      "GetRegisteredEvents", nullptr, G_VARIANT_TYPE("(a(ss))"), G_DBUS_CALL_FLAGS_NONE, 3000,
      nullptr, nullptr);
  g_object_unref(bus);
  if (events == nullptr) return false;
  bool asked = false;
  GVariantIter* it = nullptr;
  const gchar* listener = nullptr;
  const gchar* event = nullptr;
  g_variant_get(events, "(a(ss))", &it);
  while (g_variant_iter_loop(it, "(&s&s)", &listener, &event)) {
    asked = asked || g_strrstr(event, "BoundsChanged") != nullptr;  // "Object:BoundsChanged:"
  }
  g_variant_iter_free(it);
  g_variant_unref(events);
  return asked;
}

class TreeReuse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    windows_ = std::shared_ptr<x11::X11DesktopWindows>(x11::X11DesktopWindows::open().release());
    probe_ = new testing::ChildProcess({MENTOVO_PROBE_WINDOW, "--changing"});
    ready_ = probe_->wait_for_line("ready", 20s);
  }
  static void TearDownTestSuite() {
    delete probe_;
    windows_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(windows_) << "no display";
    ASSERT_TRUE(ready_) << "the changing probe did not start";
    reader_ = std::make_shared<x11::AtspiAccessibility>();
    uia_ = UiaWorker::start(reader_);
    ASSERT_TRUE(uia_);
  }

  // The probe in front; when moved_from is given, once the window manager
  // reports it somewhere else.
  static std::optional<WindowInfo> probe(std::optional<Rect> moved_from = std::nullopt) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto w = foreground_window(*windows_);
      if (w && w->pid == probe_->pid() && w->rect.w > 50 &&
          (!moved_from || w->rect != *moved_from)) {
        return w;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // Looks until one is answered without reading the tree again: the
  // application has settled after showing itself and building its tree.
  bool settles(const WindowInfo& w) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t reads = reader_->tree_reads();
      auto list = uia_->list_elements(w, 700);
      if (named(list, "Save") && reader_->tree_reads() == reads) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  static inline std::shared_ptr<x11::X11DesktopWindows> windows_;
  static inline testing::ChildProcess* probe_ = nullptr;
  static inline bool ready_ = false;
  std::shared_ptr<x11::AtspiAccessibility> reader_;
  std::shared_ptr<UiaWorker> uia_;
};

TEST_F(TreeReuse, AnUnchangedWindowIsNotReadAgain) {
  auto w = probe();
  ASSERT_TRUE(w);
  ASSERT_TRUE(settles(*w)) << "every look read the tree again";
  const auto first = uia_->list_elements(*w, 700);
  const std::size_t reads = reader_->tree_reads();
  const auto again = uia_->list_elements(*w, 700);
  EXPECT_EQ(reader_->tree_reads(), reads);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].id, first[i].id);
    EXPECT_EQ(again[i].name, first[i].name);
  }
  // Another maximum is another list.
  EXPECT_LE(uia_->list_elements(*w, 3).size(), 3u);
  EXPECT_EQ(reader_->tree_reads(), reads + 1);
}

// Every question is typed in another window (our panel): the window looked
// at loses the focus, which changes nothing in its list.
TEST_F(TreeReuse, AnotherWindowTakingTheFocusIsNoChange) {
  auto w = probe();
  ASSERT_TRUE(w);
  ASSERT_TRUE(settles(*w)) << "every look read the tree again";
  {
    testing::ChildProcess other({MENTOVO_PROBE_WINDOW});
    ASSERT_TRUE(other.wait_for_line("ready", 20s));
    ASSERT_TRUE(mentovo::testing::eventually([&] {
      auto front = foreground_window(*windows_);
      return front && front->pid == other.pid();
    })) << "the other window never took the focus";
    const std::size_t reads = reader_->tree_reads();
    EXPECT_TRUE(named(uia_->list_elements(*w, 700), "Save"));
    EXPECT_EQ(reader_->tree_reads(), reads);
  }
  windows_->activate(w->handle);
}

// Each change is made once the window has settled; the very next look
// must show it.
TEST_F(TreeReuse, TheNextLookSeesWhatTheApplicationChanged) {
  struct Change {
    const char* what;
    int signal;
    const char* done;
    bool moves;
    std::function<bool(const std::vector<UiElement>&, const WindowInfo&)> seen;
  };
  const std::vector<Change> changes = {
      {"a label's new text", SIGUSR1, "renamed", false,
       [](const auto& list, const auto&) {
         return named(list, "Status: busy") && !named(list, "Status: idle");
       }},
      {"a new child", SIGUSR2, "added", false,
       [](const auto& list, const auto&) { return named(list, "Added Later") != nullptr; }},
      {"the window moved", SIGWINCH, "moved", true,
       [](const auto& list, const WindowInfo& w) {
         const UiElement* save = named(list, "Save");
         return save && save->x >= w.rect.x && save->x + save->w <= w.rect.x + w.rect.w;
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    auto w = probe();
    ASSERT_TRUE(w);
    ASSERT_TRUE(settles(*w)) << "every look read the tree again";
    probe_->signal(c.signal);
    ASSERT_TRUE(probe_->wait_for_line(c.done, 10s));
    if (c.moves) w = probe(w->rect);
    ASSERT_TRUE(w);
    const std::size_t reads = reader_->tree_reads();
    const auto list = uia_->list_elements(*w, 700);
    EXPECT_TRUE(c.seen(list, *w)) << list.size() << " elements";
    EXPECT_EQ(reader_->tree_reads(), reads + 1);
  }
}

// An animated application reports its controls' moves many times a second
// to whoever asks, so they are asked for from a look on and no longer once
// looks stop; a tree kept from before cannot be given again after that.
TEST_F(TreeReuse, MovesAreAskedForOnlyWhileLooksGoOn) {
  using mentovo::testing::eventually;
  auto w = probe();
  ASSERT_TRUE(w);
  auto reader =
      std::make_shared<x11::AtspiAccessibility>(5000ms, x11::AtspiReading{.moves_held = 500ms});
  auto uia = UiaWorker::start(reader);
  ASSERT_TRUE(uia);
  EXPECT_TRUE(eventually([] { return !moves_asked(); })) << "asked before any look";
  ASSERT_TRUE(named(uia->list_elements(*w, 700), "Save"));
  EXPECT_TRUE(moves_asked());
  EXPECT_TRUE(eventually([] { return !moves_asked(); })) << "still asked after the looks stopped";
  const std::size_t reads = reader->tree_reads();
  ASSERT_TRUE(named(uia->list_elements(*w, 700), "Save"));
  EXPECT_EQ(reader->tree_reads(), reads + 1);
  EXPECT_TRUE(moves_asked());
}

// Once the application read has changed, a kept tree of it is stale: its
// moves are no longer asked for until the next look reads it again.
TEST_F(TreeReuse, AChangeEndsTheAskingForMoves) {
  using mentovo::testing::eventually;
  auto w = probe();
  ASSERT_TRUE(w);
  ASSERT_TRUE(settles(*w)) << "every look read the tree again";
  EXPECT_TRUE(moves_asked());
  probe_->signal(SIGUSR1);
  ASSERT_TRUE(probe_->wait_for_line("renamed", 10s));
  EXPECT_TRUE(eventually([] { return !moves_asked(); })) << "still asked after the change";
  const std::size_t reads = reader_->tree_reads();
  EXPECT_TRUE(named(uia_->list_elements(*w, 700), "Status: busy"));
  EXPECT_EQ(reader_->tree_reads(), reads + 1);
  EXPECT_TRUE(moves_asked());
}

// Over the application's own connection and over the bus, the same list.
TEST_F(TreeReuse, TheDirectConnectionReadsWhatTheBusReads) {
  auto w = probe();
  ASSERT_TRUE(w);
  ASSERT_TRUE(settles(*w));
  auto bus_reader = std::make_shared<x11::AtspiAccessibility>(
      5000ms, x11::AtspiReading{.direct = false, .reuse = false});
  auto bus_uia = UiaWorker::start(bus_reader);
  auto direct_reader =
      std::make_shared<x11::AtspiAccessibility>(5000ms, x11::AtspiReading{.reuse = false});
  auto direct_uia = UiaWorker::start(direct_reader);
  const auto over_bus = bus_uia->list_elements(*w, 700);
  const auto direct = direct_uia->list_elements(*w, 700);
  EXPECT_EQ(bus_reader->direct_reads(), 0u);
  EXPECT_EQ(direct_reader->direct_reads(), 1u) << "GTK 3 offers its own connection";
  ASSERT_TRUE(named(direct, "Save"));
  ASSERT_EQ(direct.size(), over_bus.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    EXPECT_EQ(direct[i].name, over_bus[i].name) << i;
    EXPECT_EQ((Rect{direct[i].x, direct[i].y, direct[i].w, direct[i].h}),
              (Rect{over_bus[i].x, over_bus[i].y, over_bus[i].w, over_bus[i].h}))
        << i;
  }
  // The live rectangle of a listed control is asked over the same connection.
  const auto rect = direct_uia->element_rect(named(direct, "Save")->id);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->x, named(direct, "Save")->x);
}

}  // namespace
}  // namespace mentovo
