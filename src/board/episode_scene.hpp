#pragma once
// The shape of an episode as the pages receive it: chapter titles, the
// markers of chapters still being written, and the board scene shown for a
// chapter whose writing failed.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace mentovo {

inline constexpr std::size_t kEpisodeMaxChapters = 14;
inline constexpr std::size_t kChapterTitleChars = 80;

// The plan's chapters that are objects, in order, at most 14.
std::vector<nlohmann::json> episode_chapters(const nlohmann::json& plan);

// Each chapter's "title" (empty when not a string), cut to 80 characters.
std::vector<std::string> chapter_titles(const std::vector<nlohmann::json>& chapters);

// Written chapter entries, and {"title", "pending": true} for the others.
nlohmann::json pending_titles_json(const std::vector<std::optional<nlohmann::json>>& slots,
                                   const std::vector<std::string>& titles);

// The "scene" event of the episode with what is written so far.
nlohmann::json episode_scene_json(const nlohmann::json& topic, const std::string& title,
                                  const nlohmann::json& plan, std::size_t total,
                                  const std::vector<std::string>& titles,
                                  const std::vector<std::optional<nlohmann::json>>& slots);

// The scene a chapter writer's reply gives (the reply's object, or its
// "scene" object), or nothing when that has no list of steps.
std::optional<nlohmann::json> usable_chapter_scene(const std::string& reply);

// The chapter's title as large text, its brief spoken.
nlohmann::json fallback_chapter_scene(const nlohmann::json& chapter, const std::string& title);

}  // namespace mentovo
