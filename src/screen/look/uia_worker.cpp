#include "screen/look/uia_worker.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <variant>

#include "platform/thread_pool.hpp"
#include "util/oneshot.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

struct ListRequest {
  WindowInfo window;
  std::size_t max = 0;
  OneShot<std::vector<UiElement>>::Sender reply;
};

struct RectRequest {
  std::string id;
  OneShot<std::optional<Rect>>::Sender reply;
};

using Request = std::variant<ListRequest, RectRequest>;

bool kept_when_unnamed(const std::string& type) {
  return type == "ComboBox" || type == "Document" || type == "Button" || type == "Edit";
}

// No areas: the screen is unknown and nothing is left out.
bool centre_on_screen(const AccessibleRect& r, const std::vector<Rect>& screen) {
  if (screen.empty()) return true;
  const double cx = (r.left + r.right) / 2;
  const double cy = (r.top + r.bottom) / 2;
  return std::any_of(screen.begin(), screen.end(), [&](const Rect& m) {
    return m.x <= cx && cx < m.x + m.w && m.y <= cy && cy < m.y + m.h;
  });
}

}  // namespace

struct UiaWorker::State {
  std::shared_ptr<Accessibility> service;
  UiaWaits waits;
  std::mutex mutex;
  ScreenAreas screen_areas;  // under mutex
  std::condition_variable wake;
  std::deque<Request> queue;
  bool closed = false;  // no more requests
  bool ended = false;   // the thread is gone

  // False when the worker no longer takes requests.
  bool send(Request request) {
    {
      std::lock_guard<std::mutex> g(mutex);
      if (closed || ended) return false;
      queue.push_back(std::move(request));
    }
    wake.notify_one();
    return true;
  }

  // The next request, or none when the worker closes; none with quiet set
  // when quiet_at passed first.
  std::optional<Request> next(std::optional<std::chrono::steady_clock::time_point> quiet_at,
                              bool& quiet) {
    std::unique_lock<std::mutex> l(mutex);
    const auto ready = [&] { return closed || !queue.empty(); };
    quiet = false;
    if (!quiet_at) {
      wake.wait(l, ready);
    } else if (!wake.wait_until(l, *quiet_at, ready)) {
      quiet = true;
      return std::nullopt;
    }
    if (queue.empty()) return std::nullopt;
    Request r = std::move(queue.front());
    queue.pop_front();
    return r;
  }

  std::vector<Rect> screen() {
    ScreenAreas areas;
    {
      std::lock_guard<std::mutex> g(mutex);
      areas = screen_areas;
    }
    return areas ? areas() : std::vector<Rect>{};
  }

  void end() {
    std::deque<Request> dropped;
    {
      std::lock_guard<std::mutex> g(mutex);
      ended = true;
      dropped.swap(queue);
    }
  }
};

namespace {

// Runs on "qev-uia": the last list lives here and nowhere else.
void serve(const std::shared_ptr<UiaWorker::State>& state) {
  if (!state->service->start()) {
    state->end();
    return;
  }
  std::vector<std::pair<std::string, std::shared_ptr<AccessibleElement>>> last;
  while (true) {
    bool quiet = false;
    auto request = state->next(state->service->quiet_at(), quiet);
    if (quiet) {
      state->service->quiet();
      continue;
    }
    if (!request) break;
    if (auto* list = std::get_if<ListRequest>(&*request)) {
      last.clear();
      std::vector<AccessibleNode> nodes =
          state->service->on_screen_descendants(list->window, list->max);
      std::vector<std::size_t> kept;
      std::vector<UiElement> answer = keep_ui_elements(nodes, list->max, &kept, state->screen());
      last.reserve(kept.size());
      for (std::size_t i = 0; i < kept.size(); ++i) {
        last.emplace_back(answer[i].id, nodes[kept[i]].element);
      }
      list->reply.send(std::move(answer));
    } else if (auto* rect = std::get_if<RectRequest>(&*request)) {
      std::optional<Rect> answer;
      for (const auto& [id, element] : last) {
        if (id != rect->id) continue;
        std::optional<AccessibleRect> r;
        if (element) r = element->current_rect();
        if (r && r->right - r->left >= 0 && r->bottom - r->top >= 0) {
          answer = Rect{r->left, r->top, r->right - r->left + 1, r->bottom - r->top + 1};
        }
        break;
      }
      rect->reply.send(answer);
    }
  }
  state->end();
}

}  // namespace

std::vector<UiElement> keep_ui_elements(const std::vector<AccessibleNode>& nodes, std::size_t max,
                                        std::vector<std::size_t>* kept_indexes,
                                        const std::vector<Rect>& screen) {
  std::vector<UiElement> out;
  out.reserve(std::min(max, nodes.size()));
  for (std::size_t i = 0; i < nodes.size() && out.size() < max; ++i) {
    const AccessibleNode& n = nodes[i];
    if (!n.rect) continue;
    const double w = n.rect->right - n.rect->left + 1;
    const double h = n.rect->bottom - n.rect->top + 1;
    if (!(w > 2 && h > 2) || !centre_on_screen(*n.rect, screen)) continue;
    if (utf8::trim(n.name).empty() && n.automation_id.empty() &&
        !kept_when_unnamed(n.control_type)) {
      continue;
    }
    UiElement e;
    e.id = "e" + std::to_string(out.size());
    e.name = utf8::cut(utf8::make_valid(n.name), 80);
    e.control_type = n.control_type;
    e.automation_id = utf8::cut(utf8::make_valid(n.automation_id), 60);
    e.x = n.rect->left;
    e.y = n.rect->top;
    e.w = w;
    e.h = h;
    e.enabled = n.enabled;
    out.push_back(std::move(e));
    if (kept_indexes != nullptr) kept_indexes->push_back(i);
  }
  return out;
}

std::shared_ptr<UiaWorker> UiaWorker::start(std::shared_ptr<Accessibility> service,
                                            UiaWaits waits) {
  auto state = std::make_shared<State>();
  state->service = std::move(service);
  state->waits = waits;
  if (!spawn_named_thread("qev-uia", [state] { serve(state); })) return nullptr;
  return std::shared_ptr<UiaWorker>(new UiaWorker(state));
}

UiaWorker::~UiaWorker() {
  {
    std::lock_guard<std::mutex> g(state_->mutex);
    state_->closed = true;
  }
  state_->wake.notify_all();
}

void UiaWorker::set_screen_areas(ScreenAreas areas) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->screen_areas = std::move(areas);
}

std::vector<UiElement> UiaWorker::list_elements(const WindowInfo& window, std::size_t max) {
  auto [sender, receiver] = OneShot<std::vector<UiElement>>::make();
  if (!state_->send(ListRequest{window, max, std::move(sender)})) return {};
  return receiver.wait_for(state_->waits.list).value_or(std::vector<UiElement>{});
}

std::optional<Rect> UiaWorker::element_rect(const std::string& id) {
  auto [sender, receiver] = OneShot<std::optional<Rect>>::make();
  if (!state_->send(RectRequest{id, std::move(sender)})) return std::nullopt;
  return receiver.wait_for(state_->waits.rect).value_or(std::nullopt);
}

}  // namespace mentovo
