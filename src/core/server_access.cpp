/*
 * Settles which server is used and which access key goes with it. The base address comes from the
 * environment value when it passes the checks, else from the build. The key is looked up at start
 * by load_access_key, looked up again by refresh_access_key while the client has none, and written
 * by store_access_key; these share one secret name, so a key stored by one run is found by
 * another.
 */
#include "core/server_access.hpp"

#include "ai/server_client.hpp"
#include "platform/environment.hpp"
#include "platform/secret_store.hpp"
#include "util/utf8.hpp"

#ifndef MENTOVO_DEFAULT_SERVER
#error "MENTOVO_DEFAULT_SERVER must be set by the build"
#endif

namespace mentovo {

std::string choose_server_base(const std::optional<std::string>& env_value,
                               std::string_view built_in) {
  if (env_value && utf8::is_valid(*env_value)) {
    std::string base = utf8::trim(*env_value);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.starts_with("https://")) return base;
  }
  return std::string(built_in);
}

std::string default_server_base() { return MENTOVO_DEFAULT_SERVER; }

std::string take_access_key_from_environment() {
  return take_environment_variable("MENTOVO_ACCESS_KEY").value_or("");
}

std::string load_access_key(SecretStore& secrets, const std::string& given) {
  if (!given.empty()) return given;
  return secrets.load(kAccessKeySecret).value_or("");
}

std::string refresh_access_key(ServerClient& server, SecretStore& secrets) {
  std::string key = server.access_key();
  // A key the client already holds is returned without asking the keyring, so a newly stored key
  // does not replace it.
  if (!key.empty()) return key;
  key = secrets.load(kAccessKeySecret).value_or("");
  if (!key.empty()) server.set_access_key(key);
  return key;
}

namespace {

// Keys are printable ASCII; anything else is a pasting accident (or not a
// key) and would be sent in a header.
bool could_be_key(std::string_view key) {
  if (key.empty() || key.size() > 512) return false;
  for (char c : key) {
    // Blanks inside the key are refused too. Bytes above 127 fail either way: they are negative
    // where char is signed and greater than '~' where it is not.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

Status store_access_key(SecretStore& secrets, std::string_view input) {
  // Without a line break find gives npos, and substr then takes the whole input.
  std::string_view line = input.substr(0, input.find('\n'));
  // A line that is not valid UTF-8 becomes empty and is reported as no key given.
  std::string key = utf8::is_valid(line) ? utf8::trim(line) : std::string();
  if (key.empty()) {
    return fail("No access key was given. Pipe it in: echo \"$KEY\" | mentovo --set-access-key");
  }
  if (!could_be_key(key)) {
    return fail("That is not an access key: a key is one word of printable characters.");
  }
  if (!secrets.save(kAccessKeySecret, key)) {
    return fail(
        "No keyring (Secret Service) answers in this session, so the access key was not "
        "stored. Start a keyring such as GNOME Keyring or KeePassXC, or give the key through "
        "MENTOVO_ACCESS_KEY each time Mentovo starts.");
  }
  return ok_status();
}

}  // namespace mentovo
