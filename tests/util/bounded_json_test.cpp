/*
 * Checks that JSON from outside is taken only up to kMaxJsonDepth nested levels.
 * parse_outside_json returns a discarded value for text it refuses, and json_depth_within counts
 * the open brackets in the raw text.
 */
#include "util/bounded_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../support/deep_json.hpp"

namespace mentovo {
namespace {

using testing::nested_arrays;

// The innermost value is a number and adds no level, so the depth is exactly `levels`.
std::string nested_objects(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  return text + "1" + std::string(levels, '}');
}

// `count` one-element arrays side by side in one array.
std::string wide_arrays(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += i ? ",[1]" : "[1]";
  return text + "]";
}

TEST(BoundedJson, TakesTextsUpToTheBoundOnly) {
  // Arrays and objects share one count: an object around kMaxJsonDepth arrays is one too many.
  // Brackets inside a string do not count, nor does the total, as 100000 arrays side by side are
  // only two deep.
  const struct {
    const char* name;
    std::string text;
    bool taken;
  } cases[] = {
      {"arrays at the bound", nested_arrays(kMaxJsonDepth), true},
      {"arrays one past", nested_arrays(kMaxJsonDepth + 1), false},
      {"objects at the bound", nested_objects(kMaxJsonDepth), true},
      {"objects one past", nested_objects(kMaxJsonDepth + 1), false},
      {"mixed one past", "{\"a\":" + nested_arrays(kMaxJsonDepth) + "}", false},
      {"brackets in a string", R"({"s":")" + std::string(2000, '[') + R"("})", true},
      {"escaped quote keeps the string open", R"(["\"[[[[", 1])", true},
      {"escaped backslash ends it", R"(["\\", [1]])", true},
      {"deep after a string", R"(["\\")" + nested_arrays(kMaxJsonDepth) + "]", false},
      {"a page call", R"({"cmd":"memory","args":)" + nested_arrays() + "}", false},
      {"unclosed and deep", std::string(100000, '['), false},
      {"wide, not deep", wide_arrays(100000), true},
      {"not JSON", "{oops", false},
      {"beyond a double", "[1e400]", false},
  };
  for (const auto& c : cases) {
    auto value = parse_outside_json(c.text);
    EXPECT_EQ(!value.is_discarded(), c.taken) << c.name;
  }
}

TEST(BoundedJson, DepthCountsOnlyWhatIsOpenAtOnce) {
  // Five arrays in all, but at most three open at the same time.
  EXPECT_TRUE(json_depth_within("[[1],[2],[[3]]]", 3));
  EXPECT_FALSE(json_depth_within("[[1],[2],[[3]]]", 2));
  EXPECT_TRUE(json_depth_within("]]]][[", 2));  // stray closers do not buy depth
  // The count stays at 0 during the four closers and then reaches 3. If it went negative, it would
  // end at -1 and pass.
  EXPECT_FALSE(json_depth_within("]]]][[[", 2));
  EXPECT_TRUE(json_depth_within("", 0));
}

}  // namespace
}  // namespace mentovo
