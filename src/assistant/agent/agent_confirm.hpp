#pragma once
// The yes/no round trip with the panel before a risky action. Each question
// carries an id, so that a "Yes" pressed on an older card never approves a
// newer question that replaced it.

#include <chrono>
#include <optional>
#include <string>

#include "util/oneshot.hpp"

namespace mentovo {

class Core;

// A question put to the user; the answer arrives on `answer`.
struct ConfirmWait {
  std::string id;
  OneShot<bool>::Receiver answer;
};

// Puts a fresh sender into Core's pending_confirm, closing any older one
// (its waiter reads no), and gives the new question's id.
ConfirmWait offer_confirm(Core& core);

// Answers the waiting question. Without an id any waiting question is
// answered; with one, only the question that carries it.
void answer_confirm(Core& core, bool ok, const std::optional<std::string>& id);

// Waits at most `timeout`; false for no, for a question replaced or stopped
// and for no answer in time. The question's id is forgotten afterwards.
bool await_confirm(Core& core, ConfirmWait& wait, std::chrono::milliseconds timeout);

}  // namespace mentovo
