/*
 * Checks how one copy of Blender is chosen: version numbers are read from folder names, compared,
 * and used to pick a runnable program. The tests of the key and the comparison use made-up paths
 * and touch no files. The others build small folder trees under a private temporary root and ask
 * find_blender or blender_status what they find there. An installed copy beats a store copy, and
 * the PATH list counts only when the other places give nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "board/blender_discovery.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;
using Key = std::vector<std::uint32_t>;

// The version is read from the folder that holds the program, so the name under test goes in the
// middle. The path doesn't have to exist.
fs::path in(const std::string& folder) { return fs::path("/x") / folder / "blender"; }

TEST(BlenderVersionKey, ReadsTheRunsOfDigitsInTheFolderName) {
  struct Case {
    std::string folder;
    Key key;
  };
  // Every run of digits counts, even the 64 of "x64". The largest 32-bit number, 4294967295, is
  // kept; one more is dropped, while the runs after it still count.
  const std::vector<Case> cases = {
      {"Blender 4.2", {4, 2}},
      {"blender-4.1.1-windows-x64", {4, 1, 1, 64}},
      {"Blender", {}},
      {"007", {7}},
      {"v000000000000000000003.6", {3, 6}},  // leading zeros never overflow
      {"4294967295.1", {4294967295u, 1}},
      {"4294967296.1", {1}},  // too large for 32 bits: left out
      {"99999999999999999999999 2", {2}},
  };
  for (const auto& c : cases) EXPECT_EQ(blender_version_key(in(c.folder)), c.key) << c.folder;
  // A bare file name has no folder to read, so its key is empty.
  EXPECT_EQ(blender_version_key(fs::path("blender")), Key{});
}

TEST(BlenderVersionKey, OrdersByTheFirstDifferenceAndPrefixesFirst) {
  struct Case {
    std::string a, b;
    bool less;
  };
  // Numbers are compared as numbers, so 10.0 is above 9.9 although "1" sorts before "9". {4, 2} is
  // the beginning of {4, 2, 1} and therefore lower. Equal keys are not less in either direction,
  // as a sort needs.
  const std::vector<Case> cases = {
      {"Blender 3.6", "Blender 4.2", true},   {"Blender 4.2", "Blender 3.6", false},
      {"Blender", "Blender 4.2", true},  // a Steam copy's empty key is the lowest
      {"Blender 4.2", "Blender 4.2.1", true}, {"Blender 4.2", "blender-4.2", false},  // equal keys
      {"Blender 10.0", "Blender 9.9", false}, {"Blender 007", "Blender 8", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blender_version_less(in(c.a), in(c.b)), c.less) << c.a << " < " << c.b;
  }
}

// A tree of folders and programs under a private folder.
class BlenderTree : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() /
                  ("mentovo-blender-tree-" + std::to_string(std::random_device{}()));

  void SetUp() override { fs::create_directories(root); }
  void TearDown() override { fs::remove_all(root); }

  // Makes a file and its folders. Only the permission bits matter to the search; the script itself
  // is never run here.
  fs::path program(const std::string& relative, bool runnable = true) {
    const fs::path p = root / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(
        p, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return p;
  }

  // Cuts the random root off the result, so the tests can compare short fixed paths.
  std::optional<fs::path> found(const BlenderPlaces& places) {
    auto p = find_blender(places);
    if (p) *p = p->lexically_relative(root);
    return p;
  }
};

TEST_F(BlenderTree, PicksTheNewestInstalledCopy) {
  program("a/Blender 3.6/blender");
  program("a/Blender 4.2/blender");
  // 4.10 gives {4, 10}, which is above {4, 2}; read as text or as a decimal number it would lose.
  program("a/Blender 4.10/blender");
  EXPECT_EQ(found({.install_roots = {root / "a"}}), fs::path("a/Blender 4.10/blender"));
}

TEST_F(BlenderTree, InstalledCopiesBeatAStoreCopyThatStillCountsAlone) {
  // A store copy is given as the path of the program itself, while an install root is a folder
  // whose subfolders are looked through. The folder a doesn't exist yet at the first search.
  const fs::path steam = program("steam/Blender/blender");
  EXPECT_EQ(found({.install_roots = {root / "a"}, .store_copies = {steam}}),
            fs::path("steam/Blender/blender"));
  program("a/Blender 4.2/blender");
  EXPECT_EQ(found({.install_roots = {root / "a"}, .store_copies = {steam}}),
            fs::path("a/Blender 4.2/blender"));
}

TEST_F(BlenderTree, AmongEqualKeysTheOneFoundLaterWins) {
  program("a/Blender 4.2/blender");
  program("b/blender-4.2/blender");
  EXPECT_EQ(found({.install_roots = {root / "a", root / "b"}}), fs::path("b/blender-4.2/blender"));
  // Swapping the roots changes the winner, so the order of the search decides and not the name.
  EXPECT_EQ(found({.install_roots = {root / "b", root / "a"}}), fs::path("a/Blender 4.2/blender"));
}

TEST_F(BlenderTree, OnlyRunnableFilesCount) {
  fs::create_directories(root / "a/Blender 4.2");          // no program inside
  fs::create_directories(root / "a/Blender 5.0/blender");  // a folder named like it
  program("a/Blender 6.0/blender", /*runnable=*/false);
  // Links to a folder through a second link, so the whole chain must be followed before the target
  // is judged.
  fs::create_symlink(root / "a/Blender 5.0/blender", root / "link-to-folder");
  fs::create_directories(root / "a/Blender 7.0");
  fs::create_symlink(root / "link-to-folder", root / "a/Blender 7.0/blender");
  // A root that doesn't exist adds nothing and is no error.
  EXPECT_EQ(found({.install_roots = {root / "a", root / "missing"}}), std::nullopt);
  // A link to a program counts by what it points at.
  program("real/blender");
  fs::create_directories(root / "a/Blender 8.0");
  fs::create_symlink(root / "real/blender", root / "a/Blender 8.0/blender");
  // The answer is the path of the link, not of the program behind it; its version is read from
  // "Blender 8.0".
  EXPECT_EQ(found({.install_roots = {root / "a"}}), fs::path("a/Blender 8.0/blender"));
}

TEST_F(BlenderTree, PathIsSearchedOnlyWhenNothingElseIsFound) {
  program("bin/blender");
  program("tools-3.6/blender");
  program("tools-3.5/blender");
  const std::string path = (root / "bin").string() + ":" + (root / "tools-3.6").string() + ":" +
                           (root / "tools-3.5").string();
  // The copies on PATH are ranked by version as well: tools-3.6 wins although bin comes first,
  // because bin has no digits and so the lowest key.
  EXPECT_EQ(found({.path_list = path}), fs::path("tools-3.6/blender"));
  program("a/Blender 2.8/blender");
  // 2.8 is older than the 3.6 on PATH and still wins, since PATH isn't looked at once an installed
  // copy is found.
  EXPECT_EQ(found({.install_roots = {root / "a"}, .path_list = path}),
            fs::path("a/Blender 2.8/blender"));
}

TEST_F(BlenderTree, EmptyAndRelativePathEntriesAreNeverSearched) {
  // Whatever folder the program was started from must not supply a Blender.
  program("here/blender");
  const fs::path relative = fs::relative(root / "here", fs::current_path());
  ASSERT_TRUE(relative.is_relative());
  // Proves that the relative path does lead to a program from here; otherwise finding nothing
  // below would show nothing.
  ASSERT_TRUE(fs::exists(relative / "blender"));
  // A leading, doubled or trailing colon makes an empty entry, which shells take as the current
  // folder.
  for (const std::string& path :
       {relative.string(), "::" + relative.string() + ":", std::string()}) {
    EXPECT_EQ(found({.path_list = path}), std::nullopt) << path;
  }
}

TEST_F(BlenderTree, StatusNamesThePathOrSaysNone) {
  // The root exists but is empty, and the reply then has no path key at all.
  EXPECT_EQ(blender_status({.install_roots = {root}}), (nlohmann::json{{"found", false}}));
  const fs::path p = program("Blender 4.2/blender");
  EXPECT_EQ(blender_status({.install_roots = {root}}),
            (nlohmann::json{{"found", true}, {"path", p.string()}}));
  // A name that is not UTF-8 still gives valid text.
  const fs::path odd = program("Blender 9 \xff/blender");
  // The byte 0xFF can't occur in UTF-8, so it is replaced by U+FFFD, the bytes ef bf bd. This copy
  // is the one named because its 9 is above the 4.2 made earlier.
  EXPECT_EQ(blender_status({.install_roots = {root}})["path"],
            (root / "Blender 9 \xef\xbf\xbd/blender").string());
  (void)odd;
}

}  // namespace
}  // namespace mentovo
