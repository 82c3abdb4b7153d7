#include "core/config_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
 public:
  fake::FakeDesktop desktop;
  fs::path dir() { return *desktop.folders->config_dir(); }
  fs::path file() { return dir() / "config.json"; }

  void write_raw(const std::string& text) {
    fs::create_directories(dir());
    std::ofstream(file(), std::ios::binary) << text;
  }

  std::shared_ptr<Core> start() {
    return Core::create(desktop.app(), {.server_base = "https://127.0.0.1:9", .access_key = ""});
  }

  std::vector<fs::path> kept_copies(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().filename().string().starts_with(name + ".bad-")) out.push_back(e.path());
    }
    return out;
  }
  std::vector<fs::path> kept_copies() { return kept_copies(dir(), "config.json"); }

  // A folder outside the configuration folder, as a dotfile manager keeps one.
  fs::path elsewhere() {
    fs::path p = dir().parent_path() / "dotfiles";
    fs::create_directories(p);
    return p;
  }
};

TEST_F(ConfigFileTest, NoFileMeansDefaultsAndNothingWrittenUntilAChange) {
  auto core = start();
  EXPECT_EQ(core->prefs.copy(), Config{});
  EXPECT_FALSE(fs::exists(file()));
  core->prefs.with([](Config& c) { c.speak = false; });
  ASSERT_TRUE(save_prefs(*core).ok());
  auto back = config_from_text(*files::read(file()));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->speak);
}

TEST_F(ConfigFileTest, SavedFileAndFolderArePrivate) {
  auto core = start();
  ASSERT_TRUE(save_prefs(*core).ok());
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ConfigFileTest, RefusedFileSurvivesBesideTheNewOne) {
  const std::string broken = R"({"memory":["my cat is Tom"],"speak":"no"})";
  write_raw(broken);
  auto core = start();
  EXPECT_EQ(core->prefs.copy(), Config{});
  // Reading alone changes nothing on disk.
  EXPECT_EQ(*files::read(file()), broken);
  EXPECT_TRUE(kept_copies().empty());

  ASSERT_TRUE(save_prefs(*core).ok());
  auto copies = kept_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(*files::read(copies[0]), broken);
  EXPECT_TRUE(config_from_text(*files::read(file())));

  // Only the first save after the refusal moves the file aside.
  ASSERT_TRUE(save_prefs(*core).ok());
  EXPECT_EQ(kept_copies().size(), 1u);
}

TEST_F(ConfigFileTest, InvalidUtf8IsKeptAsideToo) {
  write_raw("{\"name\":\"\xff\"}");
  auto core = start();
  EXPECT_EQ(core->prefs.copy(), Config{});
  ASSERT_TRUE(save_prefs(*core).ok());
  EXPECT_EQ(kept_copies().size(), 1u);
}

TEST_F(ConfigFileTest, ValidFileIsLoaded) {
  write_raw(R"({"name":"Ana","apps":{"code":2}})");
  auto core = start();
  Config c = core->prefs.copy();
  EXPECT_EQ(c.name, "Ana");
  EXPECT_EQ(c.apps.at("code"), 2u);
}

TEST_F(ConfigFileTest, ConcurrentSavesLeaveOneWholeRecord) {
  auto core = start();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        core->prefs.with([&](Config& c) {
          c.name = "writer " + std::to_string(t) + " round " + std::to_string(i);
          c.memory.assign(static_cast<std::size_t>(t + 1), std::string(200, 'm'));
        });
        EXPECT_TRUE(save_prefs(*core).ok());
      }
    });
  }
  for (auto& th : threads) th.join();
  auto back = config_from_text(*files::read(file()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, core->prefs.copy());
  for (const auto& e : fs::directory_iterator(dir())) {
    EXPECT_EQ(e.path().filename(), "config.json") << "left behind: " << e.path();
  }
}

}  // namespace
}  // namespace mentovo

namespace mentovo {
namespace {

struct OddFileCase {
  const char* name;
  std::function<void(ConfigFileTest&)> make;
  const char* notice_part;
  // Empty: the save works and the old file is moved aside; else its failure.
  std::string save_failure;
};

TEST_F(ConfigFileTest, AnOddFileIsKeptTheUserToldOnceAndNeverOverwritten) {
  const OddFileCase cases[] = {
      {"not JSON", [](ConfigFileTest& t) { t.write_raw("{\"memory\":[\"cat Tom\"] oops"); },
       "not a settings record", ""},
      {"over the size cap",
       [](ConfigFileTest& t) {
         t.write_raw("{\"name\":\"" + std::string(kConfigMaxBytes, 'a') + "\"}");
       },
       "larger than 4 MB", ""},
      {"a folder", [](ConfigFileTest& t) { fs::create_directories(t.file() / "inside"); },
       "it is a folder", "Couldn't save your settings (config.json is a folder)."},
      {"a link in a loop",
       [](ConfigFileTest& t) {
         fs::create_directories(t.dir());
         fs::create_symlink("loop.json", t.file());
         fs::create_symlink("config.json", t.dir() / "loop.json");
       },
       "Too many levels of symbolic links",
       "Couldn't save your settings (Too many levels of symbolic links)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir());
    c.make(*this);
    auto before = fs::symlink_status(file()).type();
    auto core = start();
    EXPECT_EQ(core->prefs.copy(), Config{});
    auto notice = core->prefs_file.take_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find(c.notice_part), std::string::npos) << *notice;
    EXPECT_NE(notice->find(file().string()), std::string::npos) << *notice;
    EXPECT_FALSE(core->prefs_file.take_notice());

    core->prefs.with([](Config& cfg) { cfg.name = "Ana"; });
    Status saved = save_prefs(*core);
    if (c.save_failure.empty()) {
      ASSERT_TRUE(saved.ok()) << saved.error();
      EXPECT_EQ(kept_copies().size(), 1u);
      EXPECT_EQ(config_from_text(*files::read(file()))->name, "Ana");
    } else {
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error(), c.save_failure);
      EXPECT_EQ(fs::symlink_status(file()).type(), before);
      EXPECT_TRUE(kept_copies().empty());
    }
  }
}

TEST_F(ConfigFileTest, AFileTheProgramMayNotReadIsMovedAsideNotOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "the super-user reads every file";
  write_raw(R"({"name":"Ana"})");
  fs::permissions(file(), fs::perms::none);
  auto core = start();
  EXPECT_EQ(core->prefs.copy(), Config{});
  auto notice = core->prefs_file.take_notice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("Permission denied"), std::string::npos) << *notice;
  ASSERT_TRUE(save_prefs(*core).ok());
  auto copies = kept_copies();
  ASSERT_EQ(copies.size(), 1u);
  fs::permissions(copies[0], fs::perms::owner_read);
  EXPECT_EQ(*files::read(copies[0]), R"({"name":"Ana"})");
}

TEST_F(ConfigFileTest, AGoodOrMissingFileGivesNoNotice) {
  EXPECT_FALSE(start()->prefs_file.take_notice());
  write_raw("{}");
  EXPECT_FALSE(start()->prefs_file.take_notice());
}

TEST_F(ConfigFileTest, KeysOfANewerVersionSurviveASave) {
  write_raw(R"({"speak":false,"zz_future":{"b":[1,2.5,"x"]},"a_new":true})");
  auto core = start();
  EXPECT_FALSE(core->prefs.copy().speak);
  core->prefs.with([](Config& c) { c.name = "Ana"; });
  ASSERT_TRUE(save_prefs(*core).ok());
  auto text = *files::read(file());
  auto doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["zz_future"], nlohmann::json::parse(R"({"b":[1,2.5,"x"]})"));
  EXPECT_EQ(doc["a_new"], true);
  EXPECT_EQ(doc["name"], "Ana");
  EXPECT_EQ(doc["speak"], false);
  // Known members first, in their order; unknown ones after them.
  EXPECT_LT(text.find("\"see_screen\""), text.find("\"a_new\""));
  EXPECT_LT(text.find("\"a_new\""), text.find("\"zz_future\""));
}

TEST_F(ConfigFileTest, AnOpenConfigFolderIsClosedAtStart) {
  fs::create_directories(dir());
  fs::permissions(dir(), fs::perms(0755));
  start();
  struct stat st {};
  ASSERT_EQ(::stat(dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ConfigFileTest, TemporariesOfACrashedSaveGoAtStart) {
  fs::path target = elsewhere() / "mentovo.json";
  std::ofstream(target) << R"({"name":"Ana"})";
  fs::create_directories(dir());
  fs::create_symlink(target, file());
  const fs::path left[] = {dir() / "config.json.tmp-0123456789ab",
                           target.parent_path() / "mentovo.json.tmp-ba9876543210"};
  const fs::path kept[] = {dir() / "config.json.tmp-notours", dir() / "other.json.tmp-0123456789ab",
                           dir() / "config.json.tmp-0123456789abc"};
  for (const auto& p : left) std::ofstream(p) << "{";
  for (const auto& p : kept) std::ofstream(p) << "{";
  EXPECT_EQ(start()->prefs.copy().name, "Ana");
  for (const auto& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

struct LinkCase {
  const char* name;
  bool absolute;
  bool target_exists;
};

TEST_F(ConfigFileTest, ALinkIsFollowedForReadingAndSavingAndStays) {
  const LinkCase cases[] = {
      {"relative link", false, true},
      {"absolute link", true, true},
      {"link to a missing file", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir());
    fs::remove_all(elsewhere());
    fs::path target = elsewhere() / "mentovo.json";
    if (c.target_exists) std::ofstream(target) << R"({"name":"Ana","speak":false})";
    fs::create_directories(dir());
    fs::create_symlink(c.absolute ? target : fs::path("../dotfiles/mentovo.json"), file());

    auto core = start();
    EXPECT_FALSE(core->prefs_file.take_notice());
    Config loaded = core->prefs.copy();
    EXPECT_EQ(loaded.name, c.target_exists ? "Ana" : "");
    EXPECT_EQ(loaded.speak, !c.target_exists);

    core->prefs.with([](Config& cfg) { cfg.name = "Bo"; });
    ASSERT_TRUE(save_prefs(*core).ok());
    EXPECT_TRUE(fs::is_symlink(file()));
    auto back = config_from_text(*files::read(target));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Bo");
    EXPECT_EQ(back->speak, !c.target_exists);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& e : fs::directory_iterator(elsewhere())) {
      EXPECT_EQ(e.path().filename(), "mentovo.json") << "left behind: " << e.path();
    }
  }
}

TEST_F(ConfigFileTest, ARefusedFileBehindALinkIsMovedAsideBesideItsTarget) {
  fs::path target = elsewhere() / "mentovo.json";
  std::ofstream(target) << R"({"speak":"no"})";
  fs::create_directories(dir());
  fs::create_symlink(target, file());
  auto core = start();
  ASSERT_TRUE(save_prefs(*core).ok());
  EXPECT_TRUE(fs::is_symlink(file()));
  auto copies = kept_copies(elsewhere(), "mentovo.json");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(*files::read(copies[0]), R"({"speak":"no"})");
  EXPECT_TRUE(config_from_text(*files::read(target)));
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Connector credentials go to the secret store, never to config.json; one
// found there in plain text (an older file) moves to the store on the next save.
TEST_F(ConfigFileTest, ConnectorCredentialsLiveInTheSecretStore) {
  write_raw(
      R"({"mcp":[{"name":"notes","kind":"http","header":"Authorization: Bearer old","enabled":true}]})");
  auto core = start();
  EXPECT_EQ(core->prefs.copy().mcp[0].header, "Authorization: Bearer old");
  core->prefs.with([](Config& c) { c.mcp[0].env = "TOKEN=s3cret"; });
  ASSERT_TRUE(save_prefs(*core));
  std::string text = file_text(file());
  EXPECT_EQ(text.find("Bearer old"), std::string::npos);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(desktop.secrets->load("connector:notes:header"), "Authorization: Bearer old");

  auto again = start();
  EXPECT_EQ(again->prefs.copy().mcp[0].header, "Authorization: Bearer old");
  EXPECT_EQ(again->prefs.copy().mcp[0].env, "TOKEN=s3cret");

  // A removed connector's credentials are forgotten.
  again->prefs.with([](Config& c) { c.mcp.clear(); });
  ASSERT_TRUE(save_prefs(*again));
  EXPECT_EQ(desktop.secrets->load("connector:notes:env").value_or(""), "");

  // Without a secret store the credential stays in memory only.
  desktop.secrets->available = false;
  again->prefs.with([](Config& c) {
    c.mcp = {McpServer{"x", "http", "", {}, "https://h", "A: b", "", true}};
  });
  ASSERT_TRUE(save_prefs(*again));
  EXPECT_EQ(file_text(file()).find("A: b"), std::string::npos);
  EXPECT_EQ(again->prefs.copy().mcp[0].header, "A: b");
  EXPECT_TRUE(again->prefs_file.connector_secret_this_run_only("x"));

  // Once the store takes it, or the credential is gone, nothing is held back.
  desktop.secrets->available = true;
  ASSERT_TRUE(save_prefs(*again));
  EXPECT_FALSE(again->prefs_file.connector_secret_this_run_only("x"));
  desktop.secrets->available = false;
  again->prefs.with([](Config& c) { c.mcp[0].header = "A: c"; });
  ASSERT_TRUE(save_prefs(*again));
  EXPECT_TRUE(again->prefs_file.connector_secret_this_run_only("x"));
  again->prefs.with([](Config& c) { c.mcp[0].header.clear(); });
  ASSERT_TRUE(save_prefs(*again));
  EXPECT_FALSE(again->prefs_file.connector_secret_this_run_only("x"));
}

}  // namespace
}  // namespace mentovo
