#include "assistant/agent/agent_confirm.hpp"

#include <utility>

#include "core/core.hpp"

namespace mentovo {

ConfirmWait offer_confirm(Core& core) {
  auto [sender, receiver] = OneShot<bool>::make();
  std::string id = "c" + std::to_string(++core.confirm_seq);
  std::optional<PendingConfirm> older =
      core.pending_confirm.with([&](std::optional<PendingConfirm>& slot) {
        return std::exchange(slot, PendingConfirm{std::move(sender), id});
      });
  older.reset();  // its waiter reads no
  return ConfirmWait{std::move(id), std::move(receiver)};
}

void answer_confirm(Core& core, bool ok, const std::optional<std::string>& id) {
  std::optional<PendingConfirm> answered = core.pending_confirm.with(
      [&](std::optional<PendingConfirm>& slot) -> std::optional<PendingConfirm> {
        if (!slot) return std::nullopt;
        if (id && slot->id != id) return std::nullopt;
        return std::exchange(slot, std::nullopt);
      });
  if (answered) answered->sender.send(ok);
}

bool await_confirm(Core& core, ConfirmWait& wait, std::chrono::milliseconds timeout) {
  std::optional<bool> answer = wait.answer.wait_for(timeout);
  // The sender stays where it is (it may already be someone else's); only
  // our id goes, so no later answer can match this question.
  core.pending_confirm.with([&](std::optional<PendingConfirm>& slot) {
    if (slot && slot->id == wait.id) slot->id.reset();
  });
  return answer.value_or(false);
}

}  // namespace mentovo
