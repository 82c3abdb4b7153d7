#pragma once
// The state of one do-it run, held by the run's own thread.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "assistant/agent/agent_reply.hpp"
#include "platform/clock.hpp"
#include "platform/geometry.hpp"
#include "screen/look/look_at_window.hpp"

namespace mentovo {

inline constexpr std::uint32_t kAgentMaxRounds = 30;
inline constexpr std::size_t kAgentDoneLinesKept = 14;

struct AgentRun {
  std::string goal;
  std::string goal_lower;
  std::uint64_t request = 0;
  WindowInfo window;
  // The file manager left in front at the start, when the goal is not about files.
  std::optional<std::uint64_t> explorer_window;
  bool panel_minimised = false;
  bool max_smart = false;
  std::uint32_t round = 0;  // 1-based once a round has begun
  Clock::Instant started{};
  std::uint32_t failures = 0;
  std::deque<std::string> done;
  AgentReply reply;
  bool stop = false;
  bool had_failure = false;
  WindowLook look;
};

}  // namespace mentovo
