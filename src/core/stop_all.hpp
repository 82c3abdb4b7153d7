#pragma once

namespace mentovo {

class Core;

// Silences everything the assistant is doing: advances the question number,
// ends the agent, answers a waiting confirmation with no, resets the guide,
// then clears pointer, scene, answer, status and mood.
void stop_all(Core& core);

}  // namespace mentovo
