#include "lib/command_table.hpp"

namespace mentovo {

CommandTable make_command_table() {
  CommandTable table;
  add_core_commands(table);
  add_window_commands(table);
  add_state_commands(table);
  add_assistant_commands(table);
  add_open_commands(table);
  add_create_commands(table);
  add_voice_commands(table);
  add_hand_commands(table);
  add_phone_commands(table);
  add_guide_commands(table);
  add_board_commands(table);
  add_agent_commands(table);
  add_sandbox_commands(table);
  add_update_commands(table);
  add_connector_commands(table);
  return table;
}

}  // namespace mentovo
