/*
 * Keeps named secrets in the Secret Service through libsecret's blocking calls. Save and load
 * share one schema and one attribute, the secret's name, so a value is found again only while both
 * stay the same. Failures carry no text out: load turns them into an empty result, save into
 * false.
 */
#include "platform/linux/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <string>

#include "platform/folders.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace mentovo {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.karv.mentovo.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// Secrets are wiped from memory as they are freed.
struct PasswordFree {
  void operator()(gchar* password) const noexcept { secret_password_free(password); }
};

class LibsecretStore final : public SecretStore {
 public:
  std::optional<std::string> load(std::string_view name) override {
    std::string n(name);
    GError* raw_error = nullptr;
    std::unique_ptr<gchar, PasswordFree> value(
        secret_password_lookup_sync(schema(), nullptr, &raw_error, "name", n.c_str(), nullptr));
    glib::Ptr<GError> error(raw_error);
    // A secret that was never stored gives null without an error, so both cases end as no value.
    if (error || !value) return std::nullopt;
    // Copied out before the guard wipes and frees libsecret's buffer.
    return std::string(value.get());
  }

  bool save(std::string_view name, std::string_view value) override {
    std::string n(name), v(value);
    // The label is for people to read; lookups go by the name attribute.
    std::string label = std::string("Mentovo ") + n;
    GError* raw_error = nullptr;
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(),
                                   nullptr, &raw_error, "name", n.c_str(), nullptr);
    glib::Ptr<GError> error(raw_error);
    return !error && ok != FALSE;
  }
};

}  // namespace

std::shared_ptr<SecretStore> make_libsecret_store() { return std::make_shared<LibsecretStore>(); }

}  // namespace mentovo
