#include "lib/error_report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace mentovo {
namespace {

using nlohmann::json;

struct Sent {
  std::vector<json> bodies;
  ErrorReporter reporter;

  void report(bool sharing, std::string_view kind, std::string_view app, std::string_view note) {
    if (auto body = reporter.report(sharing, kind, app, note)) bodies.push_back(std::move(*body));
  }
};

TEST(ErrorReport, BodyIsCleanedAndCut) {
  Sent s;
  s.report(true, "crash", "core", "line one\n\tsk-abcdefghijklmnop   and\r\nmore");
  s.report(true, "warning", std::string(25, 'a'), std::string(500, 'x'));
  ASSERT_EQ(s.bodies.size(), 2u);
  EXPECT_EQ(
      s.bodies[0],
      (json{{"kind", "crash"}, {"app", "core"}, {"note", "line one and more"}, {"v", "1.9.13"}}));
  EXPECT_EQ(s.bodies[1]["kind"], "error");
  EXPECT_EQ(s.bodies[1]["app"], std::string(20, 'a'));
  EXPECT_EQ(s.bodies[1]["note"], std::string(400, 'x'));
}

TEST(ErrorReport, EmptyNotesCountButAreNotSent) {
  Sent s;
  s.report(true, "error", "panel", " \n\t ");
  s.report(true, "error", "panel", "4111-1111-1111-1111");
  EXPECT_TRUE(s.bodies.empty());
  for (int i = 0; i < 25; ++i) s.report(true, "error", "panel", "real " + std::to_string(i));
  // Two of the twenty were spent on the empty notes.
  EXPECT_EQ(s.bodies.size(), 18u);
}

TEST(ErrorReport, SharingOffNeitherSendsNorCounts) {
  Sent s;
  for (int i = 0; i < 30; ++i) s.report(false, "error", "panel", "x");
  EXPECT_TRUE(s.bodies.empty());
  for (int i = 0; i < 30; ++i) s.report(true, "error", "panel", "x");
  EXPECT_EQ(s.bodies.size(), 20u);
}

TEST(StripSecretWords, KeepsOrderAndJoinsWithSingleBlanks) {
  EXPECT_EQ(strip_secret_words("a  AKIAABCDEFGHIJKLMNOP\u00a0b\nc"), "a b c");
  EXPECT_EQ(strip_secret_words(""), "");
}

}  // namespace
}  // namespace mentovo
