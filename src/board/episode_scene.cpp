#include "board/episode_scene.hpp"

#include "ai/json_from_reply.hpp"
#include "core/emitters.hpp"
#include "util/utf8.hpp"

namespace mentovo {

using nlohmann::json;

std::vector<json> episode_chapters(const json& plan) {
  std::vector<json> out;
  if (!plan.is_object()) return out;
  const auto it = plan.find("chapters");
  if (it == plan.end() || !it->is_array()) return out;
  for (const json& c : *it) {
    if (!c.is_object()) continue;
    out.push_back(c);
    if (out.size() == kEpisodeMaxChapters) break;
  }
  return out;
}

std::vector<std::string> chapter_titles(const std::vector<json>& chapters) {
  std::vector<std::string> out;
  out.reserve(chapters.size());
  for (const json& c : chapters) {
    const auto it = c.find("title");
    const std::string title = it != c.end() && it->is_string() ? it->get<std::string>() : "";
    out.push_back(utf8::cut(title, kChapterTitleChars));
  }
  return out;
}

json pending_titles_json(const std::vector<std::optional<json>>& slots,
                         const std::vector<std::string>& titles) {
  json out = json::array();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i]) {
      out.push_back(*slots[i]);
    } else {
      out.push_back({{"title", titles.at(i)}, {"pending", true}});
    }
  }
  return out;
}

json episode_scene_json(const json& topic, const std::string& title, const json& plan,
                        std::size_t total, const std::vector<std::string>& titles,
                        const std::vector<std::optional<json>>& slots) {
  const auto music = plan.find("music");
  return episode_scene_event({{"title", title},
                              {"music", music != plan.end() ? *music : json(nullptr)},
                              {"total", total},
                              {"chapters", pending_titles_json(slots, titles)}},
                             topic);
}

json fallback_chapter_scene(const json& chapter, const std::string& title) {
  const auto brief = chapter.find("brief");
  const std::string say =
      brief != chapter.end() && brief->is_string() ? brief->get<std::string>() : title;
  json text = {{"t", "text"}, {"x", 120}, {"y", 280}, {"text", title}, {"size", 36}};
  return {{"canvas", "board"},
          {"title", title},
          {"steps", json::array({{{"say", say}, {"shapes", json::array({text})}}})}};
}

std::optional<json> usable_chapter_scene(const std::string& reply) {
  std::optional<json> value = json_from_reply(reply);
  if (!value) return std::nullopt;
  if (value->is_object()) {
    const auto inner = value->find("scene");
    if (inner != value->end() && inner->is_object()) value = json(*inner);
  }
  if (!value->is_object()) return std::nullopt;
  const auto steps = value->find("steps");
  if (steps == value->end() || !steps->is_array()) return std::nullopt;
  return value;
}

}  // namespace mentovo
