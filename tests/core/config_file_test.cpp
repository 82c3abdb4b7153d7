#include "core/config_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
 protected:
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

  std::vector<fs::path> kept_copies() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir())) {
      if (e.path().filename().string().starts_with("config.json.bad-")) out.push_back(e.path());
    }
    return out;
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
