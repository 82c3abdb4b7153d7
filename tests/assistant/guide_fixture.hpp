#pragma once
// A guide in the user's editor (window 7, process 20, "code") with a few
// controls, a browser (window 9, process 30, "firefox") to switch to, and
// the accessibility worker on a fake tree.

#include <chrono>
#include <string>
#include <vector>

#include "ask_fixture.hpp"
#include "screen/look/uia_worker.hpp"

namespace mentovo::testing {

class GuideTest : public AskTest {
 protected:
  static constexpr std::uint64_t kEditor = 7;
  static constexpr std::uint64_t kBrowser = 9;
  static constexpr std::uint64_t kRequest = 3;
  static constexpr Rect kEditorFrame{100, 50, 800, 600};

  void SetUp() override {
    AskTest::SetUp();
    windows->set_process(20, "code");
    windows->set_process(30, "firefox");
    windows->put(kBrowser, fake::FakeWindow{"Browser", 30, {0, 0, 1200, 900}});
    windows->put(kEditor, fake::FakeWindow{"Editor", 20, kEditorFrame});
    tree->set_tree(kEditor, {{"Format", "MenuItem", "", edges(150, 60, 60, 20)},
                             {"Save", "Button", "", edges(400, 250, 60, 24)},
                             {"Open", "Button", "", edges(480, 250, 60, 24)}});
    uia = UiaWorker::start(tree);
    screen = ScreenServices{Desktop{windows, capture, own}, uia};
    core->request_seq = kRequest;
  }

  static AccessibleRect edges(double x, double y, double w, double h) {
    return {x, y, x + w, y + h};
  }

  static GuideStep step(std::string say, std::string label, std::string kind = "click") {
    GuideStep s;
    s.say = std::move(say);
    s.label = std::move(label);
    s.kind = std::move(kind);
    return s;
  }

  // What the ask pipeline stores before it shows step 0.
  void start_guide(std::vector<GuideStep> steps, std::optional<PointTarget> first = std::nullopt) {
    GuideState g;
    g.steps = std::move(steps);
    g.window = WindowInfo{kEditor, "Editor", 20, "code", kEditorFrame};
    g.window_rect = kEditorFrame;
    g.first_target = std::move(first);
    g.pointed_at = desk.clock->now();
    g.running = true;
    core->guide.replace(std::move(g));
  }

  // The guide pointing at `rect` on a step of this kind, as a shown step
  // leaves it.
  void pointing_at(Rect rect, std::string kind = "click", std::optional<std::string> id = {}) {
    start_guide({step("First", "", kind), step("Second", "Save")});
    core->guide.with([&](GuideState& g) {
      g.target = PointTarget{rect, id ? "element" : "screen", id, std::nullopt};
    });
  }

  // The element the worker lists for a label, with its live id and box.
  UiElement listed(const std::string& name) {
    for (const UiElement& e : uia->list_elements(WindowInfo{kEditor}, 700)) {
      if (e.name == name) return e;
    }
    ADD_FAILURE() << "no element " << name;
    return {};
  }

  std::vector<nlohmann::json> of_type(const std::string& type) {
    std::vector<nlohmann::json> out;
    for (const auto& e : events()) {
      if (e.value("type", "") == type) out.push_back(e);
    }
    return out;
  }

  // Points shown with a rectangle; hiding the pointer is not one.
  std::vector<nlohmann::json> shown_points() {
    std::vector<nlohmann::json> out;
    for (const auto& e : of_type("point")) {
      if (!e["rect"].is_null()) out.push_back(e);
    }
    return out;
  }

  static nlohmann::json rect_json(const Rect& r) {
    return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
  }

  std::shared_ptr<fake::FakeAccessibility> tree = std::make_shared<fake::FakeAccessibility>();
  std::shared_ptr<UiaWorker> uia;
  ScreenServices screen;
};

}  // namespace mentovo::testing
