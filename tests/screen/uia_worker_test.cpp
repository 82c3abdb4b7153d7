/*
 * Covers the listing of another window's controls and the thread that does it. keep_ui_elements
 * filters the raw nodes, cuts their texts and numbers the rest e0, e1 and so on. UiaWorker passes
 * requests to an accessibility service: list_elements makes a new list, and element_rect then
 * finds an id in the newest one. Callers wait a limited time and get an empty answer when it runs
 * out. Fake services supply the trees, stalls and failures.
 */
#include "screen/look/uia_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "../support/eventually.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo {
namespace {

using Node = fake::FakeAccessibility::Node;
using namespace std::chrono_literals;

// Turns a position and size into the four edges a service reports. The code under test counts both
// edge pixels, so a box 9 wide comes out as 10 wide.
AccessibleRect box(double x, double y, double w, double h) { return {x, y, x + w, y + h}; }

// The handle is enough here, since the fake service finds its trees by it.
WindowInfo window(std::uint64_t handle) {
  WindowInfo w;
  w.handle = handle;
  return w;
}

TEST(KeepUiElements, FilterAndCuts) {
  struct Case {
    const char* what;
    Node node;
    bool kept;
  };
  // Sizes are right minus left plus one and must reach 3: an edge distance of 1 gives 2 and is
  // dropped, 2 gives 3 and is kept. A node without a name needs an automation id or one of the
  // control types shown as kept; a name of blanks counts as none.
  const Case cases[] = {
      {"named text", {"Hello", "Text", "", box(0, 0, 10, 10)}, true},
      {"2 wide in these terms is dropped", {"Thin", "Text", "", box(0, 0, 1, 10)}, false},
      {"3 by 3 in these terms is kept", {"Dot", "Text", "", box(0, 0, 2, 2)}, true},
      {"no rectangle", {"Lost", "Text", "", std::nullopt}, false},
      {"unnamed pane", {" ", "Pane", "", box(0, 0, 10, 10)}, false},
      {"unnamed pane with an id", {"", "Pane", "main", box(0, 0, 10, 10)}, true},
      {"unnamed button", {"", "Button", "", box(0, 0, 10, 10)}, true},
      {"unnamed edit", {"", "Edit", "", box(0, 0, 10, 10)}, true},
      {"unnamed combo box", {"", "ComboBox", "", box(0, 0, 10, 10)}, true},
      {"unnamed document", {"", "Document", "", box(0, 0, 10, 10)}, true},
      {"unnamed list item", {"", "ListItem", "", box(0, 0, 10, 10)}, false},
  };
  for (const Case& c : cases) {
    // The maximum of 700 is far above one node, so only the filter decides.
    std::vector<AccessibleNode> nodes{{nullptr, c.node.name, c.node.control_type,
                                       c.node.automation_id, c.node.rect, c.node.enabled}};
    EXPECT_EQ(keep_ui_elements(nodes, 700).size(), c.kept ? 1u : 0u) << c.what;
  }

  // A disabled control is listed too, with its state. The name is cut to 80 characters and the id
  // to 60, and the 10 by 20 box becomes 11 by 21.
  std::vector<AccessibleNode> nodes{
      {nullptr, std::string(100, 'n'), "Button", std::string(70, 'i'), box(5, 6, 10, 20), false}};
  auto kept = keep_ui_elements(nodes, 700);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, std::string(80, 'n'));
  EXPECT_EQ(kept[0].automation_id, std::string(60, 'i'));
  EXPECT_EQ(kept[0], (UiElement{"e0", std::string(80, 'n'), "Button", std::string(60, 'i'), 5, 6,
                                11, 21, false}));
}

TEST(KeepUiElements, NumbersWithoutGapsUpToTheMaximum) {
  std::vector<AccessibleNode> nodes;
  for (int i = 0; i < 10; ++i) {
    // Odd nodes have no name and are dropped. The maximum counts kept nodes, not those looked at:
    // n0, n2 and n4 fill the three places, so e2 is the fifth node.
    nodes.push_back({nullptr, i % 2 ? "" : "n" + std::to_string(i), "Text", "", box(i, 0, 5, 5)});
  }
  auto kept = keep_ui_elements(nodes, 3);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].id, "e0");
  EXPECT_EQ(kept[1].id, "e1");
  EXPECT_EQ(kept[2].id, "e2");
  EXPECT_EQ(kept[2].name, "n4");
}

// A window larger than the screen (GTK at scale 2 on a small monitor) holds
// controls past the screen's edges: they are not listed, and the ids stay
// numbered without gaps for the ones that are.
TEST(KeepUiElements, ControlsOffTheScreenAreLeftOut) {
  // The second monitor ends at y 1024, above the first one's 1080. A control stays when its centre
  // lies on a monitor: "Second monitor" has its centre at y 1010 and is kept, "Under the second"
  // at 1040 is not, though the first monitor reaches that far down.
  const std::vector<Rect> screen{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  std::vector<AccessibleNode> nodes{
      {nullptr, "Below", "TabItem", "", box(100, 1200, 80, 30)},
      {nullptr, "Header", "TabItem", "", box(1200, 0, 80, 30)},
      {nullptr, "Past the right", "Button", "", box(3300, 8, 60, 30)},
      {nullptr, "Second monitor", "Button", "", box(2000, 1000, 60, 20)},
      {nullptr, "Half out", "Button", "", box(1890, 1060, 20, 30)},  // centre 1900,1075
      {nullptr, "Under the second", "Button", "", box(2000, 1030, 60, 20)},
  };
  auto kept = keep_ui_elements(nodes, 700, nullptr, screen);
  std::vector<std::string> names;
  for (const UiElement& e : kept) names.push_back(e.id + " " + e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"e0 Header", "e1 Second monitor", "e2 Half out"}));
  EXPECT_EQ(keep_ui_elements(nodes, 700).size(), nodes.size()) << "an unknown screen leaves all";
}

TEST(UiaWorker, ListsOnlyWhatTheScreenShows) {
  auto service = std::make_shared<fake::FakeAccessibility>();
  service->set_tree(
      1, {{"On", "Button", "", box(10, 10, 20, 20)}, {"Off", "Button", "", box(10, 2000, 20, 20)}});
  auto worker = UiaWorker::start(service);
  ASSERT_TRUE(worker);
  // Given before the list is requested. "Off" starts at y 2000, far below the 600 of this area, so
  // only "On" is left.
  worker->set_screen_areas([] { return std::vector<Rect>{{0, 0, 800, 600}}; });
  auto list = worker->list_elements(window(1), 700);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "On");
}

TEST(UiaWorker, ListsAndFollowsTheNewestList) {
  auto service = std::make_shared<fake::FakeAccessibility>();
  std::vector<Node> first, second;
  for (int i = 0; i < 5; ++i)
    first.push_back({"a" + std::to_string(i), "Button", "", box(i * 10, 0, 9, 9)});
  for (int i = 0; i < 5; ++i)
    second.push_back({"b" + std::to_string(i), "Button", "", box(500 + i, 0, 9, 9)});
  service->set_tree(1, first);
  service->set_tree(2, second);
  auto worker = UiaWorker::start(service);
  ASSERT_TRUE(worker);

  auto list = worker->list_elements(window(1), 700);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[3].name, "a3");
  EXPECT_EQ(worker->element_rect("e3"), (Rect{30, 0, 10, 10}));

  // The rectangle is asked from the service again on each call, so a control that moved after the
  // listing is found at its new place.
  service->move(1, 3, box(31, 2, 9, 9));
  EXPECT_EQ(worker->element_rect("e3"), (Rect{31, 2, 10, 10}));
  // A right edge of 5 with a left edge of 10 makes no rectangle, so the answer is empty, as it is
  // for an id that was not in the list.
  service->move(1, 3, AccessibleRect{10, 10, 5, 20});  // right before left
  EXPECT_EQ(worker->element_rect("e3"), std::nullopt);
  EXPECT_EQ(worker->element_rect("e9"), std::nullopt);

  worker->list_elements(window(2), 700);
  // The same id now means the fourth control of window 2, at x 503: a new list replaces the old
  // one, and ids kept from before point to other controls.
  EXPECT_EQ(worker->element_rect("e3"), (Rect{503, 0, 10, 10}));
  EXPECT_TRUE(worker->list_elements(window(77), 700).empty());
}

TEST(UiaWorker, TimeOutsGiveEmptyAnswers) {
  auto service = std::make_shared<fake::FakeAccessibility>();
  service->set_tree(1, {{"x", "Button", "", box(0, 0, 9, 9)}});
  auto worker = UiaWorker::start(service, UiaWaits{100ms, 50ms});
  // Gives e0 a real control first, so the empty rectangle below comes from the wait and not from
  // an unknown id.
  ASSERT_EQ(worker->list_elements(window(1), 700).size(), 1u);

  service->stall();
  EXPECT_TRUE(worker->list_elements(window(1), 700).empty());
  // Queued behind the stalled list, the rectangle times out too.
  EXPECT_EQ(worker->element_rect("e0"), std::nullopt);
  service->release();
  // The late answers were dropped; the worker serves again.
  EXPECT_EQ(worker->list_elements(window(1), 700).size(), 1u);
}

TEST(UiaWorker, AnEndedWorkerAnswersAtOnce) {
  auto service = std::make_shared<fake::FakeAccessibility>();
  service->set_startable(false);
  // The waits are far longer than the limits checked below, so a request that sat out its 5
  // seconds would fail the test.
  auto worker = UiaWorker::start(service, UiaWaits{5000ms, 5000ms});
  auto begin = std::chrono::steady_clock::now();
  // The first request may reach the thread before it ends; after that none waits.
  worker->list_elements(window(1), 700);
  for (int i = 0; i < 3; ++i) {
    auto t = std::chrono::steady_clock::now();
    EXPECT_TRUE(worker->list_elements(window(1), 700).empty());
    EXPECT_EQ(worker->element_rect("e0"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - t, 1000ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3000ms);
}

// A service that leaves a watch running after each read until quieted.
class WatchingService final : public Accessibility {
 public:
  bool start() override { return true; }
  std::vector<AccessibleNode> on_screen_descendants(const WindowInfo&, std::size_t) override {
    // Each read sets the time anew, 30 ms ahead.
    due_ = std::chrono::steady_clock::now() + 30ms;
    return {{nullptr, "x", "Button", "", box(0, 0, 9, 9)}};
  }
  // Tells the worker when to call quiet(); empty means that nothing is running.
  std::optional<std::chrono::steady_clock::time_point> quiet_at() const override { return due_; }
  void quiet() override {
    // Without this the time would stay due and quiet() could be called again, taking the count
    // past the exact values the test waits for.
    due_.reset();
    ++quieted;
  }
  // Atomic because the worker's thread raises it while the test's thread polls it.
  std::atomic<int> quieted{0};

 private:
  std::optional<std::chrono::steady_clock::time_point> due_;
};

TEST(UiaWorker, QuietsTheServiceOnceNoRequestCame) {
  using mentovo::testing::eventually;
  auto service = std::make_shared<WatchingService>();
  auto worker = UiaWorker::start(service);
  ASSERT_EQ(worker->list_elements(window(1), 700).size(), 1u);
  EXPECT_TRUE(eventually([&] { return service->quieted == 1; }));
  // A new read starts the watch again, so a second quieting must follow; the worker does not stop
  // after the first.
  ASSERT_EQ(worker->list_elements(window(1), 700).size(), 1u);
  EXPECT_TRUE(eventually([&] { return service->quieted == 2; }));
}

}  // namespace
}  // namespace mentovo
