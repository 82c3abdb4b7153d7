#include "board/episode_job.hpp"

#include <vector>

#include "ai/model_names.hpp"
#include "ai/stream_chat.hpp"
#include "board/episode_scene.hpp"
#include "brain/prompt_builders.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::uint32_t kChapterMaxTokens = 9000;

std::optional<json> written_chapter(Core& core, const std::string& request_text) {
  ChatRequest call;
  call.model = kSmartModel;
  call.effort = "low";
  call.max_tokens = kChapterMaxTokens;
  call.system = episode_chapter_prompt();
  call.content = json::array({{{"type", "text"}, {"text", request_text}}});
  const auto reply = stream_chat(*core.server, call);
  if (!reply) return std::nullopt;
  return usable_chapter_scene(*reply);
}

std::optional<json> given_scene(const json& chapter) {
  const auto it = chapter.find("scene");
  if (it == chapter.end() || !it->is_object()) return std::nullopt;
  return *it;
}

std::string string_or_empty(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// Everything the receiving loop needs about one episode.
struct EpisodeRun {
  std::shared_ptr<Core> core;
  json plan;
  json topic;
  std::uint64_t request;
  std::string title;
  std::vector<json> chapters;
  std::vector<std::string> titles;
  std::vector<std::optional<json>> slots;
  bool started = false;

  json scene() const {
    return episode_scene_json(topic, title, plan, chapters.size(), titles, slots);
  }
  bool all_written() const {
    for (const auto& s : slots) {
      if (!s) return false;
    }
    return true;
  }
};

void spawn_writers(EpisodeRun& run, const std::string& question, ChapterSender& sender) {
  auto permits = std::make_shared<FairSemaphore>(kChapterWriters);
  for (std::size_t i = 0; i < run.chapters.size(); ++i) {
    if (auto scene = given_scene(run.chapters[i])) {
      sender.send({i, std::move(scene)});
      continue;
    }
    std::string text = step_list_text(question, run.title, run.titles, i,
                                      string_or_empty(run.chapters[i], "brief"));
    auto job = [core = run.core, i, text = std::move(text), writer = ChapterSender(sender), permits,
                request = run.request]() mutable {
      write_episode_chapter(core, i, text, std::move(writer), permits, request);
    };
    if (!spawn_named_thread("qev-chapter", job)) run.core->app.runtime->tasks.post(std::move(job));
  }
}

void show_episode(EpisodeRun& run, const json& event, const ShowStudio& show_studio) {
  if (show_studio) show_studio(run.core);
  emit_board_event(*run.core, event);
}

void take_chapter(EpisodeRun& run, const ChapterResult& result, const ShowStudio& show_studio) {
  const auto& [i, value] = result;
  const json scene = value ? *value : fallback_chapter_scene(run.chapters[i], run.titles[i]);
  json entry = {{"title", run.titles[i]}, {"scene", scene}};
  run.slots[i] = entry;
  const json event = run.scene();
  run.core->board_scene.replace(event);
  if (run.started) {
    emit_episode_chapter(*run.core, static_cast<std::uint32_t>(i), entry,
                         static_cast<std::uint32_t>(run.chapters.size()));
    return;
  }
  if (!run.slots[0]) return;
  run.started = true;
  show_episode(run, event, show_studio);
  emit_status(*run.core, run.all_written() ? "" : "Playing. The next chapters are being written…");
}

}  // namespace

void write_episode_chapter(const std::shared_ptr<Core>& core, std::size_t index,
                           const std::string& request_text, ChapterSender sender,
                           const std::shared_ptr<FairSemaphore>& permits, std::uint64_t request) {
  std::optional<json> scene;
  {
    FairSemaphore::Permit permit(*permits);
    // Nobody will read a superseded episode's chapters, so its writers that
    // have not called yet spare the server.
    if (core->is_current(request)) scene = written_chapter(*core, request_text);
    sender.send({index, std::move(scene)});
  }
}

void play_episode(const std::shared_ptr<Core>& core, const std::string& question, const json& plan,
                  const json& topic, std::uint64_t request, const ShowStudio& show_studio) {
  std::vector<json> chapters = episode_chapters(plan);
  if (chapters.empty()) {
    emit_done(*core, "");
    return;
  }
  const auto title = plan.find("title");
  std::vector<std::string> titles = chapter_titles(chapters);
  std::vector<std::optional<json>> slots(chapters.size());
  EpisodeRun run{
      .core = core,
      .plan = plan,
      .topic = topic,
      .request = request,
      .title = title != plan.end() && title->is_string() ? title->get<std::string>() : "Episode",
      .chapters = std::move(chapters),
      .titles = std::move(titles),
      .slots = std::move(slots)};
  emit_status(*core, "Writing your episode: " + std::to_string(run.chapters.size()) + " chapters…");
  emit_mood(*core, "thinking");

  ClosingChannel<ChapterResult> channel;
  {
    ChapterSender own = channel.sender();
    spawn_writers(run, question, own);
  }
  while (auto result = channel.receive()) {
    if (!core->is_current(request)) {
      channel.hang_up();
      return;
    }
    take_chapter(run, *result, show_studio);
  }
  if (!run.started && core->is_current(request)) {
    const json event = run.scene();
    core->board_scene.replace(event);
    show_episode(run, event, show_studio);
  }
  emit_done(*core, "");
}

}  // namespace mentovo
