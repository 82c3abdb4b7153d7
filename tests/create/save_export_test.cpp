// Exports land in Documents/Mentovo/{folder} under filtered names, whole,
// and never over an earlier export.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "create/save_export.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_opener.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// Exports text or base64 data through save_export into a fake desktop's Documents folder and
// checks the path chosen, the bytes on disk and what the fake opener was asked to reveal. The
// save() helper builds the request, and read_file reads a result back. Saves within a test share
// one disk, so the numbers in the expected names depend on the order of the calls.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveExport : public ::testing::Test {
 protected:
  fake::FakeDesktop desktop;
  fake::FakeOpener opener;
  fs::path base() const { return desktop.root / "Documents" / "Mentovo"; }

  // By default this saves the text "t" with no data. ExportRequest takes data before text and the
  // folder last, so the arguments change places on the way.
  Result<fs::path> save(std::string name, std::optional<std::string> folder,
                        std::optional<std::string> text = "t",
                        std::optional<std::string> data = std::nullopt) {
    return save_export(
        *desktop.folders, opener,
        ExportRequest{std::move(name), std::move(data), std::move(text), std::move(folder)});
  }
};

TEST_F(SaveExport, NamesAndFoldersAreFiltered) {
  struct Case {
    std::string name;
    std::optional<std::string> folder;
    fs::path where;
  } cases[] = {
      {"Model.GLB", std::string("3D"), fs::path("3D") / "Model.GLB"},
      {"notes", std::string("Memory"), fs::path("Memory") / "notes.txt"},
      {"a/b:c?.exe", std::nullopt, fs::path("Exports") / "abc.exe.txt"},
      {"x.json", std::string("../x"), fs::path("x") / "x.json"},
      {"x.md", std::string("%%"), fs::path("Exports") / "x.md"},
      {"y.md", std::string("   "), fs::path("Exports") / "y.md"},
      {"..", std::nullopt, fs::path("Exports") / "export.txt"},
      {"", std::nullopt, fs::path("Exports") / "export (2).txt"},
  };
  // The rows must stay in order: ".." and the empty name both filter to nothing, so the first
  // takes export.txt and the second gets "export (2).txt".
  for (const auto& c : cases) {
    auto saved = save(c.name, c.folder);
    ASSERT_TRUE(saved) << c.name << ": " << saved.error();
    EXPECT_EQ(*saved, base() / c.where) << c.name;
  }
  EXPECT_EQ(opener.revealed().size(), std::size(cases));
}

TEST_F(SaveExport, ContentRules) {
  // When a request carries both, the decoded data is written and the text is ignored.
  auto both = save("a.txt", std::nullopt, "text", "ZGF0YQ==");
  ASSERT_TRUE(both);
  EXPECT_EQ(read_file(*both), "data");
  auto again = save("a.txt", std::nullopt, "second");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->filename(), "a (2).txt");
  EXPECT_EQ(read_file(*again), "second");
  EXPECT_EQ(read_file(*both), "data");

  EXPECT_EQ(save("a.txt", std::nullopt, std::nullopt).error(), "Nothing to save.");
  EXPECT_FALSE(save("a.txt", std::nullopt, std::nullopt, "not base64!"));
  // Eighty million base64 characters decode to sixty million bytes, the figure used for plain text
  // below, so both calls are one character above the same size.
  EXPECT_EQ(save("a.txt", std::nullopt, std::nullopt, std::string(80'000'001, 'A')).error(),
            "That is too big to save.");
  EXPECT_EQ(save("a.txt", std::nullopt, std::string(60'000'001, 'a')).error(),
            "That is too big to save.");
  EXPECT_EQ(read_file(*again), "second");  // refused saves leave the file as it was
}

// Two models of one title, or two titles that filter to nothing, keep both files.
TEST_F(SaveExport, AnEarlierExportIsNeverReplaced) {
  const std::pair<std::string, std::string> saves[] = {
      {"Volcano.glb", "Volcano.glb"},     {"Volcano.glb", "Volcano (2).glb"},
      {"model.glb", "model.glb"},         {"model.glb", "model (2).glb"},
      {"Volcano.glb", "Volcano (3).glb"},
  };
  int n = 0;
  for (const auto& [name, file] : saves) {
    // Even turns write "A" and odd turns "B", so the two Volcano files read below must differ.
    // Numbers count per name: model.glb gets its own (2) although Volcano (2) exists.
    auto saved = save(name, std::string("3D"), std::nullopt, n++ % 2 ? "Qg==" : "QQ==");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, base() / "3D" / file);
    EXPECT_EQ(opener.revealed().back(), saved->string());
  }
  EXPECT_EQ(read_file(base() / "3D" / "Volcano.glb"), "A");
  EXPECT_EQ(read_file(base() / "3D" / "Volcano (2).glb"), "B");

  // The link's target does not exist, so a test that follows links would call the name free. The
  // name itself has to count as taken.
  fs::create_symlink("/nowhere", base() / "3D" / "Link.glb");  // a name taken by a link
  auto beside = save("Link.glb", std::string("3D"), std::nullopt, "QQ==");
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->filename(), "Link (2).glb");
}

}  // namespace
}  // namespace mentovo
