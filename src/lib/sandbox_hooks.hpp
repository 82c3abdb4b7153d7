#pragma once
// The ask pipeline's code hooks: a reply's program is written into the
// sandbox and checked against the deny list.

#include "assistant/ask_services.hpp"

namespace mentovo {

void add_sandbox_hooks(AskServices& ask);

}  // namespace mentovo
