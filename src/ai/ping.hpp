#pragma once
// Waking the server connection before a question: at most one status
// request per 20 s through the one server client.

namespace mentovo {

class ServerClient;

// Waits for the status request (or returns at once when one went out less
// than 20 s ago); the outcome is ignored. Wall time comes from the client's clock.
void ping_server(ServerClient& server);

// The `warm_up` command's work; the command replies null afterwards.
void warm_up(ServerClient& server);

}  // namespace mentovo
