#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/update/minisign.hpp"
#include "platform/process.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string run(const std::vector<std::string>& argv) {
  ProcessOptions options;
  options.argv = argv;
  options.err = ProcessOutput::capture;
  auto child = Process::start(options);
  if (!child) return "cannot start " + argv[0] + ": " + child.error();
  ProcessExit exit = child->wait();
  return exit.code == 0 ? "" : "failed: " + exit.output;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Decodes a base64 line, flips one bit of byte `at`, encodes it again: the
// line stays well formed, so only the check that covers that byte can
// notice.
std::string flip_byte(const std::string& line, std::size_t at) {
  std::string raw = base64_decode_strict(line).value_or("");
  if (at < raw.size()) raw[at] = static_cast<char>(raw[at] ^ 0x01);
  return base64_encode({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
}

// A key pair and a signature made by the minisign tool itself, with the
// package's version in the trusted comment.
class MinisignTamper : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = std::string(MENTOVO_BUILD_DIR) + "/minisign-test-XXXXXX";
    dir_ = fs::path(::mkdtemp(tmpl.data()));
    std::ofstream(dir_ / "package", std::ios::binary) << kPackage;
    made_ = run(
        {"minisign", "-G", "-W", "-p", (dir_ / "k.pub").string(), "-s", (dir_ / "k.sec").string()});
    if (made_.empty()) {
      made_ = run({"minisign", "-S", "-s", (dir_ / "k.sec").string(), "-m",
                   (dir_ / "package").string(), "-t", "version:2.0.0"});
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  void SetUp() override {
    ASSERT_EQ(made_, "");
    auto key = read_minisign_key(read_text(dir_ / "k.pub"));
    ASSERT_TRUE(key) << key.error();
    key_ = *key;
    lines_ = split_lines(read_text(dir_ / "package.minisig"));
    ASSERT_EQ(lines_.size(), 4u);
  }

  static constexpr const char* kPackage = "#!/bin/sh\necho 2.0.0\n";
  static inline fs::path dir_;
  static inline std::string made_;
  MinisignKey key_;
  std::vector<std::string> lines_;
};

TEST_F(MinisignTamper, TheUntouchedSignatureHoldsAndGivesItsTrustedComment) {
  auto whole = verify_minisign(key_, joined(lines_), kPackage);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(*whole, "version:2.0.0");
  auto comment = minisign_trusted_comment(key_, joined(lines_));
  ASSERT_TRUE(comment) << comment.error();
  EXPECT_EQ(*comment, "version:2.0.0");
}

TEST_F(MinisignTamper, EachSignedPartChangedIsRefused) {
  struct Case {
    const char* part;
    std::function<void(std::vector<std::string>&, std::string&)> tamper;
    const char* why;
    // What the check of the trusted comment alone says; none: it holds.
    const char* without_file;
  };
  const std::vector<Case> cases{
      {"the file itself", [](auto&, std::string& data) { data += "#"; },
       "the package's signature does not match", nullptr},
      {"the signature", [](auto& l, auto&) { l[1] = flip_byte(l[1], 40); },
       "the package's signature does not match", "the signature's trusted comment does not match"},
      {"the key id", [](auto& l, auto&) { l[1] = flip_byte(l[1], 3); },
       "the package was signed with another key", "the package was signed with another key"},
      {"the trusted comment", [](auto& l, auto&) { l[2] = "trusted comment: version:9.0.0"; },
       "the signature's trusted comment does not match",
       "the signature's trusted comment does not match"},
      {"the global signature", [](auto& l, auto&) { l[3] = flip_byte(l[3], 10); },
       "the signature's trusted comment does not match",
       "the signature's trusted comment does not match"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = lines_;
    std::string data = kPackage;
    c.tamper(lines, data);
    auto checked = verify_minisign(key_, joined(lines), data);
    ASSERT_FALSE(checked) << c.part << " was changed and still accepted";
    EXPECT_EQ(checked.error(), c.why) << c.part;
    auto comment = minisign_trusted_comment(key_, joined(lines));
    if (c.without_file == nullptr) {
      EXPECT_TRUE(comment) << c.part;
    } else {
      ASSERT_FALSE(comment) << c.part << " was changed and its comment still trusted";
      EXPECT_EQ(comment.error(), c.without_file) << c.part;
    }
  }
}

}  // namespace
}  // namespace mentovo
