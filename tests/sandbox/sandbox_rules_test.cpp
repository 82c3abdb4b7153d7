/*
 * Checks the rules that apply to sandbox files before any of them runs: which names are stored and
 * how, which kind an extension gives, which text fragments are denied, and how files are written.
 * The first three are plain functions tried on tables of input and expected answer. The folder
 * tests write to a real directory under a fake desktop's root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "sandbox/deny_list.hpp"
#include "sandbox/sandbox_folder.hpp"
#include "sandbox/sandbox_names.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

TEST(SandboxNames, KeepsSimpleNamesWithAKnownExtension) {
  struct Case {
    std::string given;
    std::optional<std::string> stored;
  };
  // " My Script!.PY " loses its spaces and "!", and only the extension is lower-cased, giving
  // "MyScript.py". The length limit covers the whole name: 57 letters and ".py" make exactly 60
  // and pass. In "a.PY.exe" the last extension decides.
  const std::vector<Case> cases = {
      {" My Script!.PY ", "MyScript.py"},
      {"hello.py", "hello.py"},
      {"notes.old.txt", "notes.old.txt"},
      {"page.HTML", "page.html"},
      {"app.mjs", "app.mjs"},
      {"hello", std::nullopt},
      {".py", std::nullopt},
      {"x.exe", std::nullopt},
      {"a.PY.exe", std::nullopt},
      {"..\\..\\evil.py", std::nullopt},  // "....evil.py" begins with "."
      {"../../evil.py", std::nullopt},
      {std::string(80, 'a') + ".py", std::nullopt},  // the 60 kept lose the extension
      {std::string(57, 'a') + ".py", std::string(57, 'a') + ".py"},
      {"héllo.py", "hllo.py"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sandbox_file_name(c.given), c.stored) << c.given;
}

TEST(SandboxNames, KindFollowsTheExtension) {
  EXPECT_EQ(sandbox_file_kind("a.py"), SandboxFileKind::python);
  EXPECT_EQ(sandbox_file_kind("a.js"), SandboxFileKind::node);
  EXPECT_EQ(sandbox_file_kind("a.mjs"), SandboxFileKind::node);
  EXPECT_EQ(sandbox_file_kind("a.ps1"), SandboxFileKind::powershell);
  EXPECT_EQ(sandbox_file_kind("a.html"), SandboxFileKind::html);
  // These extensions are allowed as names, yet nothing runs them.
  for (const char* name : {"a.json", "a.css", "a.txt", "a.csv", "a.sql", "a.md"}) {
    EXPECT_EQ(sandbox_file_kind(name), SandboxFileKind::no_run) << name;
  }
}

TEST(SandboxDenyList, FindsTheFirstListedFragmentInTheLowerCasedText) {
  struct Case {
    std::string text;
    std::optional<std::string> fragment;
  };
  // The listed "curl " ends in a space: "CURL -O" contains it once lower-cased, while "curls" and
  // "curl(" do not.
  const std::vector<Case> cases = {
      {"import subprocess", "subprocess"},
      {"CURL -O out.txt", "curl "},
      {"curls = 3; curl(x)", std::nullopt},
      {"Remove-Item -R ./x", "remove-item -r "},
      {"netsh", std::nullopt},
      {"os.system(\"rm -rf /\")", "rm -rf"},  // the first in the list's order, not the text's
      {"require('child_process')", "child_process"},
      {"print('hello')", std::nullopt},
      {"os.remove(\"C:\\\\x\")", "os.remove(\"c:"},
  };
  for (const auto& c : cases) EXPECT_EQ(find_denied_fragment(c.text), c.fragment) << c.text;
}

class SandboxFolder : public ::testing::Test {
 protected:
  // Declared first because members are initialised in order, and both app and folder are made from
  // it.
  fake::FakeDesktop desktop;
  App app = desktop.app();
  fs::path folder = desktop.root / "Documents" / "Mentovo Sandbox";
};

TEST_F(SandboxFolder, IsCreatedPrivateInDocuments) {
  EXPECT_EQ(sandbox_dir(app), folder);
  // Compared for equality, so even one extra bit for the group or others, as in 0750, fails.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SandboxFolder, WritesUpTo200000BytesUnderTheStoredName) {
  // 200000 bytes is the largest size accepted, and one byte more is refused below. The answer is
  // the full path under the stored name, not the name given.
  auto written = write_sandbox_file(app, " Big File.TXT", std::string(200000, 'x'));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, (folder / "BigFile.txt").string());
  EXPECT_EQ(fs::file_size(folder / "BigFile.txt"), 200000u);

  auto big = write_sandbox_file(app, "big.txt", std::string(200001, 'x'));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "That file is too big for the sandbox.");
  // One byte of content leaves the name as the only ground for refusal.
  auto bad = write_sandbox_file(app, "x.exe", "x");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Only simple file names like hello.py are allowed.");
}

TEST_F(SandboxFolder, ReplacesALinkLeftInTheFolderInsteadOfFollowingIt) {
  // Made by hand so that the link is in place before the first write.
  fs::create_directories(folder);
  const fs::path target = desktop.root / "bashrc";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, folder / "notes.txt");
  ASSERT_TRUE(write_sandbox_file(app, "notes.txt", "new"));
  EXPECT_FALSE(fs::is_symlink(folder / "notes.txt"));
  // Both checks are needed: the first shows that the link was replaced, this one that nothing was
  // written through it to the target.
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace mentovo
