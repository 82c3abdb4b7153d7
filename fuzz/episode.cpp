// An episode plan and its chapters' written scenes as the model sends them,
// read into what the pages receive: at most 14 chapters, titles of at most
// 80 characters of valid UTF-8, and every scene one the player can step.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "board/episode_scene.hpp"
#include "fuzz_check.hpp"
#include "util/bounded_json.hpp"
#include "util/utf8.hpp"

namespace {

using namespace mentovo;
using nlohmann::json;

void check_plan(const json& plan) {
  const std::vector<json> chapters = episode_chapters(plan);
  FUZZ_CHECK(chapters.size() <= kEpisodeMaxChapters);
  const std::vector<std::string> titles = chapter_titles(chapters);
  FUZZ_CHECK(titles.size() == chapters.size());
  std::vector<std::optional<json>> slots;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    FUZZ_CHECK(chapters[i].is_object());
    FUZZ_CHECK(utf8::is_valid(titles[i]) && utf8::length(titles[i]) <= kChapterTitleChars);
    const json fallback = fallback_chapter_scene(chapters[i], titles[i]);
    FUZZ_CHECK(fallback.at("steps").size() == 1);
    // Every other chapter written, the rest still pending.
    slots.push_back(i % 2 ? std::optional<json>(fallback) : std::nullopt);
  }
  const json topic = plan.is_object() && plan.contains("topic") ? plan["topic"] : json(nullptr);
  const json event = episode_scene_json(topic, titles.empty() ? "" : titles[0], plan,
                                        chapters.size(), titles, slots);
  const json& listed = event.at("scene").at("chapters");
  FUZZ_CHECK(listed.size() == chapters.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    FUZZ_CHECK(listed[i].contains("pending") == !slots[i]);
  }
  (void)event.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const json plan = mentovo::parse_outside_json(text);
  if (!plan.is_discarded()) check_plan(plan);
  if (auto scene = usable_chapter_scene(text)) {
    FUZZ_CHECK(scene->is_object() && scene->at("steps").is_array());
  }
  return 0;
}
