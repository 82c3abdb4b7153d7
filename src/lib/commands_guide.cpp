// The panel's step-bar buttons: Next and Show again.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Shows step index + ahead of the running guide in a task of its own,
// for the newest question.
Result<json> show_step(CommandContext& c, std::size_t ahead) {
  auto run = c.services->ask.run_guide_step;
  if (!run) return json(nullptr);
  const std::size_t index = c.core->guide.with([](GuideState& g) { return g.index; });
  const std::uint64_t request = c.core->request_seq.load();
  c.core->app.runtime->tasks.post([core = c.core, run = std::move(run), index, ahead, request] {
    try {
      run(core, index + ahead, request);
    } catch (const std::exception&) {
      // The guide stays on its step; the button can be pressed again.
    }
  });
  return json(nullptr);
}

Result<json> guide_next(CommandContext& c) { return show_step(c, 1); }
Result<json> guide_repeat(CommandContext& c) { return show_step(c, 0); }

}  // namespace

void add_guide_commands(CommandTable& table) {
  table.push_back({"guide_next", CommandKind::kTask, guide_next});
  table.push_back({"guide_repeat", CommandKind::kTask, guide_repeat});
}

}  // namespace mentovo
