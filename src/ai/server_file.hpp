#pragma once
// Data files of the configured server (hand model, 3D models, their index)
// fetched for the pages, which may only reach their own origin. Only plain
// relative paths of known data types are asked for, never with a credential,
// so a page cannot use this road to reach another host or the server's API.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

class ServerClient;

struct ServerFile {
  int status = 404;
  std::string body;
  std::string mime;
};

inline constexpr std::size_t kMaxServerFileBytes = 64u << 20;

// The content type served for a relative path; none when the path is not a
// plain path of a data type we fetch (scripts and pages never are).
std::optional<std::string> server_file_type(std::string_view path);

// 404 for a refused path or a file the server does not have, 413 past the
// cap, 502 when the transfer broke. Blocks: never on the main thread.
ServerFile fetch_server_file(ServerClient& server, std::string_view path);

}  // namespace mentovo
