/*
 * Saves notes through a Core on a fake desktop and reads the files back from its documents folder.
 * The table covers how a title becomes a file name. The fixture tests cover replacing a note,
 * cutting long text, links in the folder and opening the folder when the opener fails.
 */
#include "core/notes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_opener.hpp"
#include "platform/files.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

class NotesTest : public ::testing::Test {
 protected:
  fake::FakeDesktop desktop;
  std::shared_ptr<fake::FakeOpener> opener = std::make_shared<fake::FakeOpener>();
  // Declared after desktop and opener because members are initialised in order of declaration and
  // this initialiser uses both.
  std::shared_ptr<Core> core = [this] {
    App app = desktop.app();
    app.opener = opener;
    return Core::create(app, {.server_base = "https://127.0.0.1:9", .access_key = ""});
  }();
  fs::path folder() { return *desktop.folders->documents_dir() / "Mentovo Notes"; }
};

TEST(NoteTitle, FilterTable) {
  // Punctuation such as : / ? and * is dropped without a replacement, while letters of other
  // scripts and dashes stay. A title with nothing left becomes Note, and a hundred letters are cut
  // to sixty.
  const std::pair<std::string, std::string> cases[] = {
      {"Weekly sync: Q3/Q4 plan?", "Weekly sync Q3Q4 plan"},
      {"***", "Note"},
      {"", "Note"},
      {"  --  ", "--"},
      {"Mesyuarat minggu ini", "Mesyuarat minggu ini"},
      {"会议 记录 №5", "会议 记录 5"},
      {"../../etc/passwd", "etcpasswd"},
      {std::string(100, 'a'), std::string(60, 'a')},
      {"  padded title  ", "padded title"},
  };
  for (const auto& [title, expected] : cases)
    EXPECT_EQ(note_title_filter(title), expected) << title;
}

TEST_F(NotesTest, SavesTheTextAsSentAndReplacesSameTitle) {
  auto first = notes_save(*core, "Weekly sync: Q3/Q4 plan?", "# One\nbody");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, (folder() / "Weekly sync Q3Q4 plan.md").string());
  // The filter turns both titles into the same file name, so this save lands on the first note's
  // file.
  auto second = notes_save(*core, "Weekly sync Q3Q4 plan", "# Two");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(*files::read(*first), "# Two");
}

TEST_F(NotesTest, LongTextIsCutAtFourHundredThousandCharacters) {
  std::string text;
  // Each é takes two bytes in UTF-8, so the 400000 characters kept are 800000 bytes: the limit
  // counts characters.
  for (int i = 0; i < 400001; ++i) text += "é";
  auto path = notes_save(*core, "long", text);
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(utf8::length(*files::read(*path)), 400000u);
}

TEST_F(NotesTest, NeverWritesThroughALink) {
  fs::create_directories(folder());
  fs::path outside = desktop.root / "outside.txt";
  ASSERT_TRUE(files::write_atomic(outside, "keep me").ok());
  ASSERT_EQ(::symlink(outside.c_str(), (folder() / "Trap.md").c_str()), 0);
  // The save has to replace the link itself, since following it would overwrite outside.txt.
  auto path = notes_save(*core, "Trap", "note text");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*files::read(outside), "keep me");
  EXPECT_FALSE(fs::is_symlink(folder() / "Trap.md"));
  EXPECT_EQ(*files::read(folder() / "Trap.md"), "note text");
}

TEST_F(NotesTest, FolderIsOpenedAndFailureIsIgnored) {
  opener->works = false;
  notes_folder(*core);
  EXPECT_EQ(opener->opened(), (std::vector<std::string>{folder().string()}));
  EXPECT_TRUE(fs::is_directory(folder()));
}

}  // namespace
}  // namespace mentovo
