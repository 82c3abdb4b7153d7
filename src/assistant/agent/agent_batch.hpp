#pragma once
// Carrying out one batch of the agent's actions: find the target, ask first
// when it is risky, act, note what was done, pause.

#include "assistant/agent/agent_services.hpp"
#include "assistant/agent/agent_state.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kAgentRefusedText = "Okay, I won't do that. Stopping here.";
inline constexpr const char* kNoClickTarget = "I couldn't find where to click.";
inline constexpr const char* kNoSecretTyping = "I won't type passwords or card numbers.";

// Runs run.reply.actions in order; sets run.stop and run.had_failure and
// appends done lines.
void run_agent_batch(Core& core, const AgentServices& services, AgentRun& run);

}  // namespace mentovo
