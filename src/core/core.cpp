/*
 * Builds the program's one Core. The server address and the access key are settled first, then the
 * client that needs both, and last the preferences are loaded into the finished object. Values set
 * in CoreOptions win over the environment and the keyring.
 */
#include "core/core.hpp"

#include <cstdlib>

#include "ai/server_client.hpp"
#include "core/server_access.hpp"

namespace mentovo {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace

Core::Core(App app, std::shared_ptr<ServerClient> server)
    : app(std::move(app)), server(std::move(server)) {}

std::shared_ptr<Core> Core::create(App app, CoreOptions options) {
  std::string base = options.server_base
                         ? *options.server_base
                         : choose_server_base(env("MENTOVO_SERVER"), default_server_base());
  std::string key = options.access_key ? *options.access_key
                                       : load_access_key(*app.secrets, options.given_access_key);
  auto server = ServerClient::build(std::move(base), std::move(key), app.runtime, app.clock);
  // The constructor is private, so std::make_shared cannot reach it. app is copied, not moved,
  // because the preferences below still use it.
  std::shared_ptr<Core> core(new Core(app, std::move(server)));
  core->prefs.replace(app.secrets ? core->prefs_file.load(*app.folders, *app.secrets)
                                  : core->prefs_file.load(*app.folders));
  return core;
}

}  // namespace mentovo
