#pragma once
// The do-it agent: rounds of look, ask the model, act, until the goal is
// done, the user is needed or stops it, or a limit is reached.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "assistant/agent/agent_services.hpp"
#include "assistant/agent/agent_state.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kAgentPrivateStart =
    "That window looks private (banking, passwords or sign-in), so I won't take over there.";
inline constexpr const char* kAgentPrivateRound =
    "This page looks private, so please do this part yourself. Tell me when you're done.";
inline constexpr const char* kAgentTenMinutes =
    "I've been working for 10 minutes, so I'm pausing here.";
inline constexpr const char* kAgentConfused = "I got confused by that screen. Stopping.";

// Blocks until the run ends; everything it has to say goes out as events.
void run_agent(const std::shared_ptr<Core>& core, const AgentServices& services,
               const std::string& goal, std::uint64_t request);

// The hook the ask pipeline calls.
std::function<void(const std::shared_ptr<Core>&, const std::string&, std::uint64_t)> agent_runner(
    AgentServices services);

// What a run says when it ends at its round limit without finishing.
std::string agent_round_limit_text();

// The user text of one round.
std::string agent_round_text(const AgentRun& run);

// True when the goal names none of the file words, so a file manager left
// in front is not part of it.
bool goal_ignores_files(std::string_view goal_lower);

}  // namespace mentovo
