/*
 * Checks how the server address and the access key are chosen and what state a new Core starts in.
 * Core::create() runs on a fake desktop, with explicit options in one test and with none in
 * another, where a stored preference competes with the default. The key test passes what
 * take_access_key_from_environment() returns into load_access_key(), with an in-memory secret
 * store as the second source.
 */
#include "core/core.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "ai/server_client.hpp"
#include "core/server_access.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo {
namespace {

TEST(ServerBase, EnvironmentValueTable) {
  const std::string fallback = "https://built.in";
  // Blanks around the value and trailing slashes are dropped, so a path of /v1/// becomes /v1. A
  // scheme other than lower-case https, an address with no host, or a byte that is not UTF-8 gives
  // the fallback.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, fallback},
      {"https://a.test", "https://a.test"},
      {"  https://a.test/v1///  \n", "https://a.test/v1"},
      {"https://a.test/", "https://a.test"},
      {"http://a.test", fallback},
      {"HTTPS://a.test", fallback},
      {"", fallback},
      {"   ", fallback},
      {"ftp://a.test", fallback},
      {"https:///", fallback},
      {std::string("https://a.test/\xff"), fallback},
  };
  for (const auto& [env, expected] : cases) {
    EXPECT_EQ(choose_server_base(env, fallback), expected) << env.value_or("(unset)");
  }
}

TEST(CoreCreate, StartsWithTheSpecifiedInitialState) {
  fake::FakeDesktop desktop;
  auto core = Core::create(desktop.app(), {.server_base = "https://x.test//", .access_key = "k"});
  EXPECT_EQ(core->server->base(), "https://x.test");
  EXPECT_EQ(core->server->access_key(), "k");
  EXPECT_EQ(core->tab_id.copy(), "t1");
  EXPECT_EQ(core->request_seq.load(), 0u);
  EXPECT_TRUE(core->board_docked.load());
  EXPECT_FALSE(core->agent_running.load());
  EXPECT_FALSE(core->all_hidden.load());
  EXPECT_FALSE(core->studio_wanted.load());
  EXPECT_FALSE(core->studio_opening.load());
  EXPECT_FALSE(core->pen_mode.load());
  EXPECT_FALSE(core->guide.copy().running);
}

TEST(CoreCreate, StoredServerPreferenceNeverChoosesTheServer) {
  fake::FakeDesktop desktop;
  auto dir = *desktop.folders->config_dir();
  std::filesystem::create_directories(dir);
  // Written before create() so that it is there to be loaded. The check on prefs proves the
  // preference was read, and the one after it that the server did not follow it.
  std::ofstream(dir / "config.json") << R"({"server":"https://evil.test"})";
  ::unsetenv("MENTOVO_SERVER");
  auto core = Core::create(desktop.app());
  EXPECT_EQ(core->prefs.copy().server, "https://evil.test");
  EXPECT_EQ(core->server->base(), default_server_base());
}

TEST(AccessKey, EnvironmentKeyWinsForThisRunAndLeavesTheEnvironment) {
  fake::MemorySecrets secrets;
  ::unsetenv("MENTOVO_ACCESS_KEY");
  EXPECT_EQ(load_access_key(secrets, take_access_key_from_environment()), "");
  secrets.save(kAccessKeySecret, "stored");
  EXPECT_EQ(load_access_key(secrets, take_access_key_from_environment()), "stored");
  ::setenv("MENTOVO_ACCESS_KEY", "from-env", 1);
  // Taking the key also removes the variable, so the value must be held here for the load further
  // down.
  std::string given = take_access_key_from_environment();
  // Children started from now on inherit no key.
  EXPECT_EQ(std::getenv("MENTOVO_ACCESS_KEY"), nullptr);
  EXPECT_EQ(load_access_key(secrets, given), "from-env");
  // The stored key stays for the runs without one in the environment.
  EXPECT_EQ(secrets.load(kAccessKeySecret), "stored");
  EXPECT_EQ(load_access_key(secrets, take_access_key_from_environment()), "stored");
}

}  // namespace
}  // namespace mentovo
