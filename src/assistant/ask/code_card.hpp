#pragma once

#include <nlohmann/json_fwd.hpp>

#include "assistant/ask_services.hpp"

namespace mentovo {

class Core;

// A reply's "code" {file, lang, content}: written into the sandbox and shown
// as a code card, or a note saying why it was not written.
void write_code_card(Core& core, const AskServices& services, const nlohmann::json& code);

}  // namespace mentovo
