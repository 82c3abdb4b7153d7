/*
 * Fetches a file from below the server's base URL, but only for a plain relative path with a
 * listed extension. server_file_type does both checks and names the MIME type; fetch_server_file
 * calls it before any request and then maps the download's result to a status.
 */
#include "ai/server_file.hpp"

#include <chrono>

#include "ai/download.hpp"
#include "ai/server_client.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMaxPathLength = 512;
constexpr std::chrono::seconds kFileTime{120};

struct FileType {
  std::string_view extension;
  std::string_view mime;
};

// Doubles as the list of permitted types: an extension missing here is refused. Entries must be
// lower case, as the lookup lowers the path's extension first.
constexpr FileType kTypes[] = {
    {"json", "application/json"},
    {"glb", "model/gltf-binary"},
    {"gltf", "model/gltf+json"},
    {"bin", "application/octet-stream"},
    {"task", "application/octet-stream"},
    {"tflite", "application/octet-stream"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"webp", "image/webp"},
    {"ktx2", "image/ktx2"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
};

// Without '%', '?', '#', ':' and the backslash, a path cannot carry an escape, a query or a
// fragment.
bool is_path_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '_' || c == '-' || c == '.' || c == '~';
}

// Segments of plain characters; none empty, none "." or "..".
bool is_plain_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxPathLength) return false;
  for (char c : path) {
    if (!is_path_char(c)) return false;
  }
  std::size_t start = 0;
  // With <= a trailing slash is caught too: for "a/" the second round starts at 2, the size, and
  // finds an empty segment.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> server_file_type(std::string_view path) {
  if (!is_plain_path(path)) return std::nullopt;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot in a directory name is no extension: in "v1.2/readme" the dot is at 2 and the slash at
  // 4.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::nullopt;
  }
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const FileType& t : kTypes) {
    if (t.extension == extension) return std::string(t.mime);
  }
  return std::nullopt;
}

ServerFile fetch_server_file(ServerClient& server, std::string_view path) {
  ServerFile file;
  std::optional<std::string> mime = server_file_type(path);
  if (!mime) return file;
  // The base was stripped of trailing slashes and the path cannot begin with one, so exactly one
  // '/' joins them.
  auto got = download(server.http(), server.base() + "/" + std::string(path), kMaxServerFileBytes,
                      kFileTime);
  if (!got) {
    // No usable reply is reported as 502, and a file over the size limit as 413 below.
    file.status = 502;
    return file;
  }
  if (got->too_big) {
    file.status = 413;
    return file;
  }
  file.status = static_cast<int>(got->status);
  // Any 2xx becomes 200. For other statuses, such as 404, the body and type are not filled in. The
  // MIME type comes from the extension, not from the reply.
  if (got->status >= 200 && got->status <= 299) {
    file.status = 200;
    file.body = std::move(got->body);
    file.mime = std::move(*mime);
  }
  return file;
}

}  // namespace mentovo
