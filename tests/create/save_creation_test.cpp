// Saving documents, pictures and videos into the creations folder, and
// opening them again only from inside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "../ai/standin_fixture.hpp"
#include "ai/download.hpp"
#include "ai/http_client.hpp"
#include "create/creation_files.hpp"
#include "create/save_creation.hpp"
#include "platform/fake/fake_opener.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// Saves and opens creations in a fake desktop's folder and compares the exact text of refusals.
// Bytes go in as base64 through create_save, as a picture or video link through create_save_media,
// or straight to write_unique_file, and read_file takes them back from disk. Downloads go to the
// fixture's local HTTPS server, which answers as script() was told, so a test must script its
// replies before it saves. The fake opener records what create_open opens or reveals.
std::string b64(std::string_view bytes) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// A file that can't be opened reads as an empty string, so a missing save shows up as a failed
// comparison.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveCreation : public testing::StandinTest {
 protected:
  fake::FakeDesktop desktop;
  fake::FakeOpener opener;
  fs::path folder() const { return *creations_folder(*desktop.folders); }
};

TEST_F(SaveCreation, NumberedNamesNeverReplaceAFile) {
  ASSERT_TRUE(write_unique_file(folder(), "Notes", "pdf", "one"));
  ASSERT_TRUE(write_unique_file(folder(), "Notes", "pdf", "two"));
  auto third = write_unique_file(folder(), "Notes", "pdf", "three");
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(third->filename(), "Notes (3).pdf");
  EXPECT_EQ(read_file(folder() / "Notes.pdf"), "one");

  // With the plain name, (2) and (3) taken above, this uses up the numbers to 999, and the next
  // save has none left to try.
  for (int n = 4; n <= 999; ++n) {
    std::ofstream(folder() / ("Notes (" + std::to_string(n) + ").pdf")) << "x";
  }
  auto full = write_unique_file(folder(), "Notes", "pdf", "late");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "There are too many files with that name. Try another name.");
}

TEST_F(SaveCreation, TwoSavesAtOnceMakeTwoFiles) {
  // Both results start as failures, so a thread that never stored its own would fail the check
  // after the joins. Each thread writes just its own variable, and the joins come before the
  // reads, so no lock is needed.
  Result<fs::path> a = fail("unset"), b = fail("unset");
  std::thread t1([&] { a = write_unique_file(folder(), "Same", "pdf", "A"); });
  std::thread t2([&] { b = write_unique_file(folder(), "Same", "pdf", "B"); });
  t1.join();
  t2.join();
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // Which thread gets the plain name is not fixed, so the contents are compared as a set.
  std::set<std::string> contents = {read_file(*a), read_file(*b)};
  EXPECT_EQ(contents, (std::set<std::string>{"A", "B"}));
}

TEST_F(SaveCreation, DocumentsAreCheckedBeforeTheyAreWritten) {
  const std::string pdf = b64("%PDF-1.7 body");
  // The length counts the bytes by hand: two letters, two control bytes and the four of "rest".
  const std::string zip = b64(std::string("PK\x03\x04rest", 8));
  struct Case {
    std::string ext, data, error, file;
  } cases[] = {
      {".PDF ", pdf, "", "a b c.pdf"},
      {" .docx", zip, "", "a b c.docx"},
      {"docx", pdf, "The file data was damaged. Try again.", ""},
      {"pdf", zip, "The file data was damaged. Try again.", ""},
      {"pdf", "%%%%", "The file data was damaged. Try again.", ""},
      {"pdf", "JVBERi0", "The file data was damaged. Try again.", ""},  // unpadded
      {"pdf", "", "The file came out empty. Try again.", ""},
      {"jpg", pdf, "That file type can't be saved here.", ""},
      {"exe", zip, "That file type can't be saved here.", ""},
  };
  // The title turns into "a b c" and the extension loses its blanks, dot and capitals. The content
  // must also fit the extension: PDF bytes sent as docx count as damaged, while an unlisted type
  // such as jpg is refused as a type.
  for (const auto& c : cases) {
    auto saved = create_save(*desktop.folders, "a/b:c", c.ext, c.data);
    if (c.error.empty()) {
      ASSERT_TRUE(saved) << c.ext << ": " << saved.error();
      EXPECT_EQ(saved->filename(), c.file);
      EXPECT_EQ(saved->parent_path(), folder());
    } else {
      ASSERT_FALSE(saved) << c.ext;
      EXPECT_EQ(saved.error(), c.error) << c.ext;
    }
  }
}

TEST_F(SaveCreation, TheSizeLimitIsExact) {
  // The limit is on the base64 text: 53,333,340 characters stand for 40,000,005 bytes. They all
  // decode to zero bytes, which are no PDF, so a text that passes the size test ends in the
  // "damaged" error.
  std::string at_limit(53'333'340, 'A');
  auto ok_size = create_save(*desktop.folders, "big", "pdf", at_limit);
  EXPECT_EQ(ok_size.error(), "The file data was damaged. Try again.");  // passed the size test
  // One more character also breaks the base64 length, so the size error shows that size is tested
  // first.
  at_limit.push_back('A');
  EXPECT_EQ(create_save(*desktop.folders, "big", "pdf", at_limit).error(),
            "That file is too big to save.");
}

TEST_F(SaveCreation, PicturesMustBeJpegDataUrls) {
  const std::string jpeg = "data:image/jpeg;base64," + b64("\xFF\xD8\xFF\xE0 jpeg");
  struct Case {
    std::string image, error;
  } cases[] = {
      {jpeg, ""},
      {"data:image/png;base64," + b64("\x89PNG"), "That picture can't be saved."},
      {"DATA:image/jpeg;base64," + b64("\xFF\xD8"), "That picture can't be saved."},
      {"data:image/jpeg;base64," + b64("GIF89a"), "The picture was damaged. Try again."},
      {"data:image/jpeg;base64,@@@@", "The picture was damaged. Try again."},
      {"", "That picture can't be saved."},
  };
  // The prefix decides the first error and the decoded bytes the second: "DATA:" in capitals is
  // refused as a picture type, while GIF bytes behind the right prefix count as damaged.
  for (const auto& c : cases) {
    // A video beside the picture is never fetched.
    auto saved = create_save_media(*desktop.folders, *client_, "pic", c.image,
                                   server_->base_url() + "/v.mp4");
    if (c.error.empty()) {
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_EQ(saved->extension(), ".jpg");
    } else {
      EXPECT_EQ(saved.error(), c.error) << c.image.substr(0, 30);
    }
  }
  // The server saw no request even in the rows with a refused picture, so a bad or empty picture
  // does not fall back to the video.
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(create_save_media(*desktop.folders, *client_, "x", std::nullopt, std::nullopt).error(),
            "Nothing to save.");
}

TEST_F(SaveCreation, VideosComeOnlyFromTheServersOwnHttpsAddress) {
  const std::string base = server_->base_url();
  const std::string http_base = "http://" + base.substr(std::string("https://").size());
  // The body for /v.mp4 has "ftyp" after four bytes, as an MP4 file does. The page at /page.mp4
  // lacks it and is refused despite its status of 200.
  script(nlohmann::json::array({
      {{"path", "/gone.mp4"}, {"reply", {{"status", 404}, {"body", "no"}}}},
      {{"path", "/page.mp4"}, {"reply", {{"status", 200}, {"body", "<html>hi</html>"}}}},
      {{"path", "/away.mp4"},
       {"reply",
        {{"status", 302}, {"headers", {{"location", http_base + "/v.mp4"}}}, {"body", ""}}}},
      {{"path", "/moved.mp4"},
       {"reply", {{"status", 302}, {"headers", {{"location", base + "/v.mp4"}}}, {"body", ""}}}},
      {{"path", "/v.mp4"}, {"reply", {{"status", 200}, {"body", "abcdftypisom-data"}}}},
  }));
  struct Case {
    std::string link, error;
  } cases[] = {
      {base + "/v.mp4", ""},
      {base + "/moved.mp4", ""},
      {base + "/gone.mp4", "The video is no longer available. Make it again."},
      {base + "/page.mp4", "That download isn't a video."},
      {http_base + "/v.mp4", "That video link isn't valid."},
      {base + "/a b.mp4", "That video link isn't valid."},
      {base + "/" + std::string(2'000, 'a'), "That video link isn't valid."},
      {"https://example.invalid/v.mp4", "That video link isn't valid."},
      {base + "@example.invalid/v.mp4", "That video link isn't valid."},
  };
  // In the row with "@", the text before that sign is user information and the host is
  // example.invalid, so comparing just the start of the link with the server's address would let
  // it through.
  for (const auto& c : cases) {
    auto saved = create_save_media(*desktop.folders, *client_, "clip", std::nullopt, c.link);
    if (c.error.empty()) {
      ASSERT_TRUE(saved) << c.link << ": " << saved.error();
      EXPECT_EQ(read_file(*saved), "abcdftypisom-data");
    } else {
      ASSERT_FALSE(saved) << c.link;
      EXPECT_EQ(saved.error(), c.error) << c.link;
    }
  }
  // This link itself is valid, and the redirect to plain http fails during the download. That
  // gives the download error, of which just the fixed beginning is compared.
  auto away =
      create_save_media(*desktop.folders, *client_, "clip", std::nullopt, base + "/away.mp4");
  ASSERT_FALSE(away);
  EXPECT_TRUE(away.error().starts_with("Couldn't download the video (")) << away.error();
}

TEST_F(SaveCreation, ADownloadStopsAtItsCap) {
  script(nlohmann::json::array(
      {{{"path", "/big"}, {"reply", {{"status", 200}, {"body", std::string(100'000, 'x')}}}}}));
  auto got =
      download(client_->http(), server_->base_url() + "/big", 1'000, std::chrono::seconds(10));
  // Going over the cap is not a failure of the call: the result holds a value with too_big set and
  // no body, so a caller must look at too_big before using the body.
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->too_big);
  EXPECT_TRUE(got->body.empty());
}

TEST_F(SaveCreation, OnlyCreationsInsideTheFolderOpen) {
  ASSERT_TRUE(create_open(*desktop.folders, opener, std::nullopt, false));  // makes the folder
  EXPECT_EQ(opener.opened(), std::vector<std::string>{folder().string()});
  const fs::path root = desktop.root;
  std::ofstream(folder() / "Report.pdf") << "%PDF-";
  std::ofstream(folder() / "notes.txt") << "x";
  // A directory with an allowed ending: the ending alone must not be enough.
  fs::create_directories(folder() / "sub.pdf");
  std::ofstream(root / "secret.pdf") << "%PDF-";
  // The link lies inside the folder but its target does not, so the place has to be judged after
  // links are resolved.
  fs::create_symlink(root / "secret.pdf", folder() / "link.pdf");
  // A neighbour with a similar name must count as outside, so matching the beginning of the path
  // text is not enough.
  fs::create_directories(root / "Documents" / "Mentovo Creations2");
  std::ofstream(root / "Documents" / "Mentovo Creations2" / "x.pdf") << "%PDF-";

  const std::string only = "Only Mentovo creations can be opened here.";
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {folder() / "Report.pdf", ""},
      {folder() / ".." / ".." / "secret.pdf", only},
      {folder() / "link.pdf", only},
      {folder() / "sub.pdf", only},
      {folder() / "notes.txt", only},
      {root / "Documents" / "Mentovo Creations2" / "x.pdf", only},
      {folder() / "missing.pdf", "That file isn't there any more."},
  };
  for (const auto& c : cases) {
    auto opened = create_open(*desktop.folders, opener, c.path.string(), true);
    if (c.error.empty()) {
      EXPECT_TRUE(opened) << c.path << ": " << opened.error();
    } else {
      EXPECT_EQ(opened.error(), c.error) << c.path;
    }
  }
  EXPECT_EQ(opener.revealed(), std::vector<std::string>{(folder() / "Report.pdf").string()});
  // The one entry is the folder opened at the start: revealing a file does not also open it, and
  // the refused paths reached neither list.
  EXPECT_EQ(opener.opened().size(), 1u);
}

}  // namespace
}  // namespace mentovo
