#include "privacy/private_window.hpp"

#include <gtest/gtest.h>

namespace mentovo {
namespace {

struct WindowCase {
  const char* title;
  const char* app;
  bool is_private;
};

class PrivateWindowTable : public testing::TestWithParam<WindowCase> {};

TEST_P(PrivateWindowTable, Decides) {
  WindowInfo w;
  w.title = GetParam().title;
  w.app = GetParam().app;
  EXPECT_EQ(is_private_window(w), GetParam().is_private) << w.title << " | " << w.app;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateWindowTable,
    testing::Values(
        WindowCase{"Sign in \u2013 Google Accounts", "firefox", true},
        WindowCase{"Maybank2u", "chrome", true},
        WindowCase{"Anything", "gdm-login-helper", true},  // the app name counts
        WindowCase{"Settings", "explorer", false},
        WindowCase{"PASSWORD RESET", "chrome", true},  // mixed case
        WindowCase{"KATA LALUAN baharu", "chrome", true},
        WindowCase{"Touch 'n Go eWallet", "chrome", true},
        WindowCase{"Tngdigital", "chrome", true},  // substring, no boundaries
        WindowCase{"Manage logins", "chrome", true},
        WindowCase{"\xc3\x96NLINE BANKING", "chrome", false},  // Ö is not O
        WindowCase{"\xe1\xb9\xa0IGN IN", "chrome", false},     // Ṡ lowers to ṡ, not s
        WindowCase{"Online Banking", "chrome", true},
        WindowCase{"Sign", "in", true},                          // title, blank, app
        WindowCase{"notes sk-abcdefghijklmnop", "gedit", true},  // a key in the title
        WindowCase{"notes SK-ABCDEFGHIJKLMNOP", "gedit", false},
        WindowCase{"akiaabcdefghijkl", "gedit",
                   false},  // lower-cased text is not searched for keys
        WindowCase{"receipt 4111 1111 1111 1111", "gedit", true},
        WindowCase{"Quarterly report", "libreoffice", false},
        // Prompts and files that show keys; their near misses stay ordinary.
        WindowCase{"Windows Security \u2013 Enter your PIN", "chrome", true},
        WindowCase{"PIN", "gcr-prompter", true}, WindowCase{"Unlock key", "pinentry-gnome3", true},
        WindowCase{"Pinned tabs", "firefox", false}, WindowCase{"Spinning up", "terminal", false},
        WindowCase{"Pinterest", "chrome", false}, WindowCase{"Passwort vergessen?", "chrome", true},
        WindowCase{"Kennwort \u00e4ndern", "chrome", true},
        WindowCase{"Mot de passe oubli\u00e9", "chrome", true},
        WindowCase{"Cambiar contrase\u00f1a", "chrome", true},
        WindowCase{"id_rsa - Notepad", "gedit", true},
        WindowCase{"~/.ssh/id_ed25519", "code", true},
        WindowCase{".env - my-app - Visual Studio Code", "code", true},
        WindowCase{"config/.env.local", "code", true},
        WindowCase{"Environment variables", "gnome-control-center", false},
        WindowCase{"process.environment.ts", "code", false},
        WindowCase{"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefghijklmnop - jwt.io", "chrome",
                   true},
        WindowCase{"server.key: -----BEGIN PRIVATE KEY-----", "gedit", true}));

}  // namespace
}  // namespace mentovo
