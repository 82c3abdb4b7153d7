#pragma once
// Turns an episode plan into a playing episode: every chapter without a scene
// is written by its own model call, at most four at once, and playback starts
// on the studio window as soon as chapter 0 is ready.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "util/closing_channel.hpp"
#include "util/fair_semaphore.hpp"

namespace mentovo {

class Core;

inline constexpr std::uint32_t kChapterWriters = 4;

// (chapter index, its scene or nothing when writing it failed)
using ChapterResult = std::pair<std::size_t, std::optional<nlohmann::json>>;
using ChapterSender = ClosingChannel<ChapterResult>::Sender;

using ShowStudio = std::function<void(const std::shared_ptr<Core>&)>;

// Blocks the calling task until every chapter has answered or a newer
// question took over.
void play_episode(const std::shared_ptr<Core>& core, const std::string& question,
                  const nlohmann::json& plan, const nlohmann::json& topic, std::uint64_t request,
                  const ShowStudio& show_studio);

// Sends exactly one result for chapter `index`. A writer whose turn comes
// after its question was superseded sends nothing useful and skips the call.
void write_episode_chapter(const std::shared_ptr<Core>& core, std::size_t index,
                           const std::string& request_text, ChapterSender sender,
                           const std::shared_ptr<FairSemaphore>& permits, std::uint64_t request);

}  // namespace mentovo
