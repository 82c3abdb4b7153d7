#pragma once
// One request to the maker's server with the credential its path needs.
// Other subsystems post to their own paths (/voice, /phone/pair, /create/...)
// through `call_server`.

#include <chrono>
#include <string>
#include <vector>

#include "ai/http_client.hpp"
#include "util/result.hpp"

namespace mentovo {

class ServerClient;

enum class Credential { kNone, kApiKey, kBearer };

struct ServerCall {
  std::string method = "POST";
  std::string path;  // appended to the base, e.g. "/voice"
  Credential credential = Credential::kApiKey;
  std::chrono::milliseconds timeout{60'000};
  std::string json_body;            // sent as application/json when `form` is empty
  std::vector<MultipartPart> form;  // a multipart body instead
  std::vector<std::string> extra_headers;
};

struct ServerReply {
  long status = 0;
  std::string content_type;
  std::string body;
};

// Sends the call with a copy of the key taken once. Fails without sending when
// the path needs a key and none is stored. The outcome's error text never holds
// the key.
Result<HttpOutcome> exchange_with_server(ServerClient& server, const ServerCall& call,
                                         HttpBodySink& sink);

// The whole reply in memory. Fails with "Can't reach Mentovo's server ({})."
// when no response head arrived and with "Connection dropped ({})." when a 200
// body broke off; a broken error body comes back empty.
Result<ServerReply> call_server(ServerClient& server, const ServerCall& call);

// Collects a body in memory, up to a limit that a reply of ours never reaches.
class BufferSink final : public HttpBodySink {
 public:
  static constexpr std::size_t kLimit = 64u << 20;
  void on_head(long status, const std::string& content_type) override;
  bool on_data(std::string_view bytes) override;
  ServerReply reply;
};

}  // namespace mentovo
