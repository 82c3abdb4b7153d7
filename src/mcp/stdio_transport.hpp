#pragma once
// A local connector: a child program started from an argument vector (never
// a shell) that reads one JSON message a line and answers the same way.

#include <chrono>
#include <memory>
#include <optional>

#include "core/config.hpp"
#include "mcp/mcp_transport.hpp"

namespace mentovo {

class Folders;

// Starts the program of a stdio connector; "Could not start {}: {}" when
// it cannot. The last line of its standard error is the reason given when
// it stops; it is ended with its process group when the transport is dropped.
Result<std::unique_ptr<McpTransport>> start_stdio_transport(const McpServer& server,
                                                            const Folders* folders,
                                                            std::chrono::milliseconds timeout);

// The argument with the Windows-style folder placeholder of the built-in
// "My files" connector ("%USERPROFILE%\Documents") made the desktop's own
// folder (Documents, Desktop, Downloads as the desktop names them); none
// when that folder does not exist. Other arguments unchanged. Nothing else
// is expanded: no shell sees them.
std::optional<std::string> expand_folder_placeholder(const std::string& arg,
                                                     const Folders* folders);

}  // namespace mentovo
