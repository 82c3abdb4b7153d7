#include "assistant/agent/agent_confirm.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/core.hpp"

namespace mentovo {
namespace {

// The id of the question each Core's pending_confirm holds, when it holds
// one of ours. Read and written only while that Core's pending_confirm is
// locked, so the id and the sender change together.
struct IdBook {
  std::mutex mutex;
  std::unordered_map<const Core*, std::string> ids;
};

IdBook& book() {
  static IdBook b;
  return b;
}

void set_id(const Core& core, std::optional<std::string> id) {
  IdBook& b = book();
  std::lock_guard<std::mutex> g(b.mutex);
  if (id) {
    b.ids[&core] = std::move(*id);
  } else {
    b.ids.erase(&core);
  }
}

std::optional<std::string> id_of(const Core& core) {
  IdBook& b = book();
  std::lock_guard<std::mutex> g(b.mutex);
  auto it = b.ids.find(&core);
  if (it == b.ids.end()) return std::nullopt;
  return it->second;
}

std::string next_id() {
  static std::atomic<unsigned long long> counter{0};
  return "c" + std::to_string(++counter);
}

}  // namespace

ConfirmWait offer_confirm(Core& core) {
  auto [sender, receiver] = OneShot<bool>::make();
  std::string id = next_id();
  std::optional<ConfirmSender> older = core.pending_confirm.with([&](std::optional<ConfirmSender>& slot) {
    std::optional<ConfirmSender> old = std::move(slot);
    slot = std::move(sender);
    set_id(core, id);
    return old;
  });
  older.reset();  // its waiter reads no
  return ConfirmWait{std::move(id), std::move(receiver)};
}

void answer_confirm(Core& core, bool ok, const std::optional<std::string>& id) {
  std::optional<ConfirmSender> answered =
      core.pending_confirm.with([&](std::optional<ConfirmSender>& slot) -> std::optional<ConfirmSender> {
        if (!slot) return std::nullopt;
        if (id && id_of(core) != id) return std::nullopt;
        set_id(core, std::nullopt);
        return std::exchange(slot, std::nullopt);
      });
  if (answered) answered->send(ok);
}

bool await_confirm(Core& core, ConfirmWait& wait, std::chrono::milliseconds timeout) {
  std::optional<bool> answer = wait.answer.wait_for(timeout);
  // The sender stays where it is (it may already be someone else's); only
  // our id goes, so no later answer can match this question.
  core.pending_confirm.with([&](std::optional<ConfirmSender>&) {
    if (id_of(core) == wait.id) set_id(core, std::nullopt);
  });
  return answer.value_or(false);
}

}  // namespace mentovo
