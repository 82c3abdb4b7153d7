#pragma once
// A 3D recipe built by a locally installed Blender running the build script
// in the background: the GLB it exports (and a preview picture when asked),
// or the text the studio shows. Every build gets a fresh private folder that
// is removed when it ends, whatever the outcome.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>

#include "board/blender_discovery.hpp"
#include "util/result.hpp"

namespace mentovo {

inline constexpr std::size_t kMostRecipeParts = 80;
inline constexpr std::size_t kMostRecipeBytes = 600'000;
inline constexpr std::chrono::milliseconds kBlenderTimeLimit{150'000};
// Address space of the Blender child: a recipe that still multiplies into
// more than this fails with Blender's own error instead of freezing the
// desktop.
inline constexpr std::uint64_t kBlenderMemoryLimit = 8ull << 30;

inline constexpr const char* kBlenderMissingText =
    "Blender isn't installed on this computer. Get it free from blender.org, then try again.";
inline constexpr const char* kBlenderTooLongText = "Blender took too long. Try a simpler model.";
inline constexpr const char* kBlenderNoModelText = "Blender finished without a model.";

struct BlenderBuildOptions {
  BlenderPlaces places;
  std::filesystem::path temp_root;  // where the build's own folder is made
  std::chrono::milliseconds time_limit = kBlenderTimeLimit;
  std::uint64_t memory_limit = kBlenderMemoryLimit;
};

// This system's places and temporary folder, and the limits above.
BlenderBuildOptions default_blender_build_options();

// {"glb": base64, "parts", "seconds", "png"?: base64} or a failure text.
// Blocking for up to the time limit; run it on the blocking pool.
Result<nlohmann::json> build_with_blender(const nlohmann::json& recipe, bool preview,
                                          const BlenderBuildOptions& options);

}  // namespace mentovo
