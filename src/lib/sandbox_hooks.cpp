/*
 * Fills two hooks of the ask services with forwarding lambdas that capture nothing, so they depend
 * on no object's lifetime.
 */
#include "lib/sandbox_hooks.hpp"

#include "sandbox/deny_list.hpp"
#include "sandbox/sandbox_folder.hpp"

namespace mentovo {

void add_sandbox_hooks(AskServices& ask) {
  ask.write_sandbox_file = [](Core& core, const std::string& name, const std::string& content) {
    return write_sandbox_file(core, name, content);
  };
  ask.find_denied_fragment = [](std::string_view content) { return find_denied_fragment(content); };
}

}  // namespace mentovo
