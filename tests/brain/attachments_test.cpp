/*
 * Checks how attachment_blocks turns a list of attached files, given as JSON, into content blocks
 * for a model message. An accepted image or PDF gives two blocks, a text label followed by the
 * data, while an accepted text file gives one block holding its name and text. A refused file
 * gives no block and no error, so a refusal shows up as missing blocks. The helpers build image
 * entries and flatten blocks into strings, which lets a test compare content and order in one
 * step.
 */
#include "brain/attachments.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace mentovo {
namespace {

using nlohmann::json;

// The extra keys are merged last, so a case can replace a default such as mime or add a key such
// as video.
json image(std::string data, std::string name = "p.png", json extra = json::object()) {
  json f = {{"kind", "image"}, {"name", name}, {"data", data}, {"mime", "image/png"}};
  f.update(extra);
  return f;
}

// Flattens blocks for comparison: a text block becomes its text and any other block just its type,
// which keeps image data out of failure messages.
std::vector<std::string> texts(const std::vector<json>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) {
    out.push_back(b["type"] == "text" ? b["text"].get<std::string>()
                                      : b["type"].get<std::string>());
  }
  return out;
}

// Seven files go in. The two refused images still use up two of the six places looked at. Images
// a, b and c then fill the three image places, so d is dropped although it is the sixth file, and
// the text file is never reached.
TEST(Attachments, LooksAtSixFilesAndAcceptsThreeImages) {
  std::vector<json> files{image(""),                           // empty data: skipped, not counted
                          image(std::string(3'500'000, 'A')),  // too long: not counted
                          image("AAAA", "a"),
                          image("AAAA", "b"),
                          image("AAAA", "c"),
                          image("AAAA", "d"),  // a fourth acceptable image
                          {{"kind", "text"}, {"text", "seventh file"}}};
  EXPECT_EQ(texts(attachment_blocks(files)),
            (std::vector<std::string>{"Attached picture: a", "image", "Attached picture: b",
                                      "image", "Attached picture: c", "image"}));
}

// A mime that is unlisted, in capitals or not a string falls back to image/jpeg. Only the boolean
// true selects the video label; the string "true" does not.
TEST(Attachments, ImageBlockShapeAndTypes) {
  struct Case {
    json extra;
    const char* media_type;
    const char* label;
  };
  const Case cases[] = {
      {{{"mime", "image/webp"}}, "image/webp", "picture"},
      {{{"mime", "image/gif"}}, "image/gif", "picture"},
      {{{"mime", "IMAGE/PNG"}}, "image/jpeg", "picture"},
      {{{"mime", 5}}, "image/jpeg", "picture"},
      {{{"video", true}}, "image/png", "video (a sheet of frames from it, in time order)"},
      {{{"video", "true"}}, "image/png", "picture"},
  };
  for (const auto& c : cases) {
    auto blocks = attachment_blocks({image("QUJD", "shot", c.extra)});
    // This has to be an ASSERT, since the checks below index both blocks.
    ASSERT_EQ(blocks.size(), 2u) << c.extra;
    EXPECT_EQ(blocks[0],
              (json{{"type", "text"}, {"text", std::string("Attached ") + c.label + ": shot"}}));
    EXPECT_EQ(
        blocks[1],
        (json{{"type", "image"},
              {"source", {{"type", "base64"}, {"media_type", c.media_type}, {"data", "QUJD"}}}}))
        << c.extra;
  }
}

// The limit applies to the length of the encoded text and excludes the bound itself: 4,499,999
// characters pass and 4,500,000 do not. The accepted length is not a multiple of four, so the data
// is not checked as strict base64 here.
TEST(Attachments, PdfDataLimits) {
  auto pdf = [](std::size_t n) {
    return json{{"kind", "pdf"}, {"name", "doc.pdf"}, {"data", std::string(n, 'A')}};
  };
  auto accepted = attachment_blocks({pdf(4'499'999)});
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(accepted[0]["text"], "Attached PDF: doc.pdf");
  EXPECT_EQ(accepted[1]["source"]["media_type"], "application/pdf");
  EXPECT_EQ(accepted[1]["type"], "document");
  EXPECT_TRUE(attachment_blocks({pdf(4'500'000)}).empty());
  EXPECT_TRUE(attachment_blocks({pdf(0)}).empty());
}

TEST(Attachments, TextFiles) {
  const std::string key = "sk-abcdefghijklmnopqrstuv";
  struct Case {
    const char* what;
    std::string text;
    // nullopt means that the file gives no block at all, not a block with empty text.
    std::optional<std::string> inlined;
  };
  // Text is passed on untrimmed, but a file of nothing but blanks is dropped, and U+3000 counts as
  // a blank. In the 30,500 case the key lies beyond the 30,000 characters that are inlined, so the
  // check must cover the text before it is cut.
  const Case cases[] = {
      {"plain", "line one\nline two", "Attached file notes.txt:\nline one\nline two"},
      {"untrimmed", "  padded  ", "Attached file notes.txt:\n  padded  "},
      {"blank", " \n\t\u3000\n", std::nullopt},
      {"key in the head", "token " + key + " here", std::nullopt},
      // The whole file is checked, not only its first 400 characters.
      {"key after 400", std::string(500, 'x') + " " + key, std::nullopt},
      {"key after the inlined part", std::string(30'500, 'x') + " " + key, std::nullopt},
      {"card number", "pay with 4111 1111 1111 1111", std::nullopt},
  };
  for (const auto& c : cases) {
    auto blocks = attachment_blocks({{{"kind", "text"}, {"name", "notes.txt"}, {"text", c.text}}});
    if (!c.inlined) {
      EXPECT_TRUE(blocks.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(blocks.size(), 1u) << c.what;
    EXPECT_EQ(blocks[0]["text"], *c.inlined) << c.what;
  }
}

// Each letter here takes two bytes in UTF-8. The cut at 30,000 characters therefore leaves 60,000
// bytes after the prefix, where a cut by bytes would leave 30,000.
TEST(Attachments, LongTextIsCutByCharacters) {
  std::string text;
  for (int i = 0; i < 50'000; ++i) text += "\u00e9";
  auto blocks = attachment_blocks({{{"kind", "text"}, {"name", "e.txt"}, {"text", text}}});
  ASSERT_EQ(blocks.size(), 1u);
  const std::string prefix = "Attached file e.txt:\n";
  EXPECT_EQ(blocks[0]["text"].get<std::string>().size(), prefix.size() + 2 * 30'000);
}

// A missing or non-string name becomes "file", and a name of 100 characters is cut to 80, again by
// characters. An unknown kind, a numeric kind and an entry that is not an object give no block and
// do not throw.
TEST(Attachments, NamesAndOddFiles) {
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "\u00e9";
  std::string cut_name;
  for (int i = 0; i < 80; ++i) cut_name += "\u00e9";
  auto blocks = attachment_blocks({
      {{"kind", "text"}, {"text", "a"}},               // no name
      {{"kind", "text"}, {"name", 7}, {"text", "b"}},  // name not a string
      {{"kind", "text"}, {"name", long_name}, {"text", "c"}},
      {{"kind", "zip"}, {"data", "AAAA"}},
      {{"kind", 1}, {"data", "AAAA"}},
      "not an object",
  });
  EXPECT_EQ(texts(blocks),
            (std::vector<std::string>{"Attached file file:\na", "Attached file file:\nb",
                                      "Attached file " + cut_name + ":\nc"}));
  EXPECT_TRUE(attachment_blocks({}).empty());
}

}  // namespace
}  // namespace mentovo
