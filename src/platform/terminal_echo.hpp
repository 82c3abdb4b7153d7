#pragma once
// Standard input as a terminal: a secret typed there is read with the echo
// of typed characters off.

#include <memory>

namespace mentovo {

class TerminalEcho {
 public:
  virtual ~TerminalEcho() = default;
  // False for a pipe or a file.
  virtual bool is_terminal() const = 0;
  // Off until turned on again; a stop signal meanwhile puts it back first.
  virtual void set_echo(bool on) = 0;
};

std::unique_ptr<TerminalEcho> standard_input_echo();

}  // namespace mentovo
