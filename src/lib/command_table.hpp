#pragma once
// The commands the pages may call. A subsystem's rows live in its own file
// (commands_<subsystem>.cpp) with an add_<subsystem>_commands function;
// command_table.cpp calls each of them once.

#include "lib/command.hpp"

namespace mentovo {

CommandTable make_command_table();

void add_core_commands(CommandTable& table);
void add_window_commands(CommandTable& table);
void add_state_commands(CommandTable& table);
void add_assistant_commands(CommandTable& table);
void add_open_commands(CommandTable& table);
void add_create_commands(CommandTable& table);
void add_voice_commands(CommandTable& table);
void add_hand_commands(CommandTable& table);
void add_phone_commands(CommandTable& table);
void add_guide_commands(CommandTable& table);
void add_board_commands(CommandTable& table);
void add_agent_commands(CommandTable& table);
void add_sandbox_commands(CommandTable& table);
void add_update_commands(CommandTable& table);
void add_connector_commands(CommandTable& table);

}  // namespace mentovo
