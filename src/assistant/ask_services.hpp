#pragma once
// What the ask pipeline calls outside the assistant: the screen, and the
// subsystems that later parts of the program provide. An empty hook means the
// feature is not there yet; the user is told so instead of silence. The
// program's services object carries one, filled at start-up.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "assistant/screen_look.hpp"
#include "core/guide_state.hpp"
#include "screen/look/look_at_window.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kAgentNotYet =
    "I can't do things on your screen for you yet. Ask me how and I'll explain the steps.";
inline constexpr const char* kGuideNotYet =
    "Pointing at each step on your screen isn't available yet.";
inline constexpr const char* kEpisodeNotYet = "Episodes aren't available yet.";
inline constexpr const char* kCodeFileNotYet = "Saving code files isn't available yet.";
inline constexpr const char* kConnectorUnavailable =
    "That connector isn't available right now. Check Settings › Connectors.";

struct AskServices {
  // None: questions are answered without looking at the screen.
  std::optional<ScreenServices> screen;

  std::function<void(const std::shared_ptr<Core>&, const std::string& goal, std::uint64_t request)>
      run_agent;
  std::function<std::optional<PointTarget>(Core&, const GuideStep&, const ScreenLook&, bool zoom)>
      locate_target;
  std::function<void(const std::shared_ptr<Core>&, std::size_t index, std::uint64_t request)>
      run_guide_step;
  // The path of the written file or a message; both hooks come together.
  std::function<Result<std::string>(Core&, const std::string& name, const std::string& content)>
      write_sandbox_file;
  std::function<std::optional<std::string>(std::string_view content)> find_denied_fragment;
  std::function<std::string(Core&, const std::map<std::string, std::string>& perms)>
      connector_tools_prompt;
  // Carries out a reply's connector call to its own end.
  std::function<void(const std::shared_ptr<Core>&, const std::string& question,
                     const std::string& tool, const nlohmann::json& args, std::uint64_t request)>
      call_connector_tool;
  std::function<void(const std::shared_ptr<Core>&)> show_studio_window;
  std::function<void(const std::shared_ptr<Core>&, const std::string& question,
                     const nlohmann::json& scene, const nlohmann::json& topic,
                     std::uint64_t request)>
      play_episode;
};

}  // namespace mentovo
