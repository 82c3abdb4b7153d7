// New files of the user's: written whole before they get a name, never over
// anything that has the name already, and nothing left beside them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/files.hpp"
#include "platform/linux/posix/temporary_file.hpp"

namespace mentovo::files {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted for comparison. A space sorts before a
  // dot, which puts "a (2).txt" ahead of "a.txt".
  std::sort(names.begin(), names.end());
  return names;
}

class NewUserFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = *make_unique_dir(fs::temp_directory_path(), "mentovo-new-file-");
  }
  void TearDown() override { fs::remove_all(folder); }

  // Offers at most three names in order: a.txt for 1, then "a (2).txt" and "a (3).txt".
  NewFileOutcome numbered(std::string_view data) {
    return write_new(
        folder,
        [](int n) { return n == 1 ? std::string("a.txt") : "a (" + std::to_string(n) + ").txt"; },
        3, data);
  }

  fs::path folder;
};

TEST_F(NewUserFile, TakenNamesOfEveryKindAreSkippedAndKeptAsTheyWere) {
  std::ofstream(folder / "a.txt") << "first";
  // fs::exists follows links and would report this name as free, while a plain creating open would
  // make the file "nowhere" through it. The name must count as taken all the same.
  fs::create_symlink(folder / "nowhere", folder / "a (2).txt");  // a link to nothing
  auto made = numbered("new");
  ASSERT_EQ(made.kind, NewFile::kWritten) << made.error;
  EXPECT_EQ(made.path, folder / "a (3).txt");
  EXPECT_EQ(read_file(made.path), "new");
  EXPECT_EQ(read_file(folder / "a.txt"), "first");
  EXPECT_FALSE(fs::exists(folder / "nowhere"));  // the link was not followed

  // All three names are now in use, so the call reports kExists, and the listing shows that the
  // refused data left no file behind.
  auto full = numbered("late");
  EXPECT_EQ(full.kind, NewFile::kExists);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"a (2).txt", "a (3).txt", "a.txt"}));

  struct stat st {};
  ASSERT_EQ(::stat(made.path.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(NewUserFile, ANameThatIsAPathIsRefused) {
  for (const std::string bad : {"", ".", "..", "../out.txt", "sub/in.txt"}) {
    auto made = write_new(
        folder, [&](int) { return bad; }, 1, "x");
    EXPECT_EQ(made.kind, NewFile::kFailed) << bad;
  }
  // The empty folder shows that refusal leaves no temporary file either. The next check looks
  // where "../out.txt" would have landed.
  EXPECT_TRUE(names_in(folder).empty());
  EXPECT_FALSE(fs::exists(folder.parent_path() / "out.txt"));
}

TEST_F(NewUserFile, AMissingFolderFailsWithTheSystemsText) {
  auto made = write_new(folder / "gone" / "a.txt", "x");
  EXPECT_EQ(made.kind, NewFile::kFailed);
  EXPECT_EQ(made.error, "No such file or directory");
}

// The hidden-name road is the one file systems without unnamed files take.
TEST_F(NewUserFile, BothKindsOfTemporaryFileLeaveOnlyTheNamedFile) {
  // The first pass expects a file without a name, so the temporary folder's file system must
  // support those; the second forces the hidden name.
  for (TempKind kind : {TempKind::unnamed_if_possible, TempKind::named}) {
    const std::string name = kind == TempKind::named ? "named.bin" : "unnamed.bin";
    std::ofstream(folder / "taken.bin") << "keep";
    {
      // The inner scope destroys the temporary file before the folder is examined, so a hidden
      // name that outlived its object would show in the listing below.
      auto temp = TemporaryFile::open(folder, 0640, kind);
      ASSERT_TRUE(temp) << temp.error();
      EXPECT_EQ(temp->is_named(), kind == TempKind::named);
      ASSERT_TRUE(temp->write_and_sync("whole"));
      std::string error;
      // A taken name doesn't use up the temporary file: the same object is linked under a free
      // name right after, with its content intact.
      EXPECT_EQ(temp->link_as("taken.bin", error), Linked::kExists);
      EXPECT_EQ(temp->link_as(name, error), Linked::kLinked) << error;
    }
    EXPECT_EQ(read_file(folder / name), "whole");
    EXPECT_EQ(read_file(folder / "taken.bin"), "keep");
    struct stat st {};
    ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"named.bin", "taken.bin", "unnamed.bin"}));

  {
    // Here the object goes out of scope without link_as, so its destructor has to remove the
    // hidden name. The count stays at the three files from before.
    auto dropped = TemporaryFile::open(folder, 0600, TempKind::named);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->write_and_sync("never named"));
  }
  EXPECT_EQ(names_in(folder).size(), 3u);  // a temporary file never named goes away
}

}  // namespace
}  // namespace mentovo::files
