#pragma once
// The thread "qev-uia": the only thread that touches accessibility objects.
// Other threads send it requests and wait, with a time limit, for the reply.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.hpp"
#include "platform/geometry.hpp"
#include "screen/look/ui_element.hpp"

namespace mentovo {

// The screen's monitors, asked on the worker's thread at each list.
using ScreenAreas = std::function<std::vector<Rect>()>;

struct UiaWaits {
  std::chrono::milliseconds list{6000};
  std::chrono::milliseconds rect{400};
};

class UiaWorker {
 public:
  // Starts the thread; null when it cannot be created. The thread ends when
  // the service cannot start (every request then answers empty at once) or
  // when the worker is destroyed and the queue has drained.
  static std::shared_ptr<UiaWorker> start(std::shared_ptr<Accessibility> service,
                                          UiaWaits waits = {});
  ~UiaWorker();
  UiaWorker(const UiaWorker&) = delete;
  UiaWorker& operator=(const UiaWorker&) = delete;

  // The visible controls of the window, numbered "e0", "e1", ... in tree
  // order; empty on time-out or when the worker has ended.
  std::vector<UiElement> list_elements(const WindowInfo& window, std::size_t max);
  // The live rectangle of an element of the most recent list.
  std::optional<Rect> element_rect(const std::string& id);
  // From then on a control whose centre lies on no monitor is not listed: a
  // window larger than the screen reports controls nobody can see or click.
  void set_screen_areas(ScreenAreas areas);

  struct State;

 private:
  explicit UiaWorker(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// What the worker keeps of the nodes it is given, in order, until max;
// with screen areas given, only controls whose centre lies on one of them.
std::vector<UiElement> keep_ui_elements(const std::vector<AccessibleNode>& nodes, std::size_t max,
                                        std::vector<std::size_t>* kept_indexes = nullptr,
                                        const std::vector<Rect>& screen = {});

}  // namespace mentovo
