// Commands of the assistant: a question, waking the server, and the memory
// actions of the settings view.

#include <nlohmann/json.hpp>

#include "ai/ping.hpp"
#include "ai/server_client.hpp"
#include "assistant/ask/ask_task.hpp"
#include "assistant/ask/notes_make.hpp"
#include "assistant/ask/skill_learning.hpp"
#include "board/episode_job.hpp"
#include "brain/memory_action.hpp"
#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "lib/window_ops.hpp"
#include "platform/thread_pool.hpp"
#include "screen/act/open_target.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The ask hooks, with the studio window this shell opens.
AskServices services_for_ask(const Services& services) {
  AskServices ask = services.ask;
  if (!ask.show_studio_window) ask.show_studio_window = show_studio_window;
  if (!ask.play_episode) {
    ask.play_episode = [show = ask.show_studio_window](
                           const std::shared_ptr<Core>& core, const std::string& question,
                           const json& plan, const json& topic, std::uint64_t request) {
      play_episode(core, question, plan, topic, request, show);
    };
  }
  return ask;
}

Result<json> ask_command(CommandContext& c) {
  MENTOVO_TRY(text, c.args.string("text"));
  MENTOVO_TRY(files, c.args.optional_array("files"));
  std::vector<json> attached;
  if (*files) attached.assign((*files)->begin(), (*files)->end());
  // A question holds its thread for the whole stream, and a superseded one
  // streams on to its end; on a thread of its own it never starves the task
  // pool that the other commands share.
  auto job = [core = c.core, ask = services_for_ask(*c.services), text = std::move(*text),
              attached = std::move(attached)] { ask_task(core, ask, text, attached); };
  if (!spawn_named_thread("qev-ask", job)) c.core->app.runtime->tasks.post(job);
  return json(nullptr);
}

Result<json> warm_up_command(CommandContext& c) {
  warm_up(*c.core->server);
  return json(nullptr);
}

Result<json> memory_command_handler(CommandContext& c) {
  MENTOVO_TRY(body, c.args.value("body"));
  return memory_command(c.core, *body, [core = c.core](const std::string& url) {
    // The memory reply has been given; a page that does not open is the desktop's to report.
    (void)open_target(core->app, url);
  });
}

Result<json> skill_frame_command(CommandContext& c) {
  const auto& screen = c.services->ask.screen;
  if (!screen) return json{{"skip", "no window"}};
  return skill_frame(*c.core, *screen);
}

Result<json> skill_learn_command(CommandContext& c) {
  MENTOVO_TRY(frames, c.args.optional_array("frames"));
  if (!*frames) {
    auto missing = c.args.value("frames");
    return fail(missing ? std::string("frames") : missing.error());
  }
  MENTOVO_TRY(note, c.args.optional_string("note"));
  return skill_learn(*c.core, **frames, *note);
}

Result<json> notes_make_command(CommandContext& c) {
  MENTOVO_TRY(transcript, c.args.string("transcript"));
  MENTOVO_TRY(notes, notes_make(*c.core, *transcript));
  return json(*notes);
}

}  // namespace

void add_assistant_commands(CommandTable& table) {
  table.push_back({"ask", CommandKind::kTask, ask_command});
  table.push_back({"warm_up", CommandKind::kAsync, warm_up_command});
  table.push_back({"memory", CommandKind::kAsync, memory_command_handler});
  table.push_back({"skill_frame", CommandKind::kAsync, skill_frame_command});
  table.push_back({"skill_learn", CommandKind::kAsync, skill_learn_command});
  table.push_back({"notes_make", CommandKind::kAsync, notes_make_command});
}

}  // namespace mentovo
