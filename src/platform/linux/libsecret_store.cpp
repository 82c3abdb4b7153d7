#include "platform/linux/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <string>

#include "platform/folders.hpp"

namespace mentovo {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.karv.mentovo.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

class LibsecretStore final : public SecretStore {
 public:
  std::optional<std::string> load(std::string_view name) override {
    std::string n(name);
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "name", n.c_str(), nullptr);
    if (error != nullptr) {
      g_error_free(error);
      return std::nullopt;
    }
    if (value == nullptr) return std::nullopt;
    std::string out(value);
    secret_password_free(value);
    return out;
  }

  bool save(std::string_view name, std::string_view value) override {
    std::string n(name), v(value);
    std::string label = std::string("Mentovo ") + n;
    GError* error = nullptr;
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             v.c_str(), nullptr, &error, "name", n.c_str(), nullptr);
    if (error != nullptr) {
      g_error_free(error);
      return false;
    }
    return ok != FALSE;
  }
};

}  // namespace

std::shared_ptr<SecretStore> make_libsecret_store() { return std::make_shared<LibsecretStore>(); }

}  // namespace mentovo
