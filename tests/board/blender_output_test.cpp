/*
 * Feeds made-up process output in pieces to the collector and checks which marker lines it keeps
 * and what they are read as. Chunks go in one after another, the kept lines are taken out, and the
 * reader turns them into an optional part count and an optional error text. How the number behind
 * a marker is parsed is checked separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/blender_output.hpp"

namespace mentovo {
namespace {

BlenderVerdict verdict_of(const std::vector<std::string>& chunks) {
  // A new collector for each call, so a line left unfinished by one case cannot run into the next.
  BlenderOutput output;
  for (const auto& chunk : chunks) output.add(chunk);
  return read_markers(output.markers());
}

TEST(BlenderOutput, FindsTheMarkersWhereverTheOutputIsSplit) {
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    std::optional<std::uint32_t> parts;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"count", {"Blender 3.4.1\nQEV_OK 12\n"}, 12, std::nullopt},
      {"split marker", {"noise\nQE", "V_O", "K 3\r\n"}, 3, std::nullopt},
      {"last line without its end", {"QEV_OK 5"}, 5, std::nullopt},
      {"not at a line start", {"info: QEV_OK 5\n"}, std::nullopt, std::nullopt},
      {"error trimmed", {"QEV_ERR   bad recipe (line 9)  \n"}, std::nullopt, "bad recipe (line 9)"},
      {"first of each kind", {"QEV_OK 1\nQEV_OK 2\nQEV_ERR a\nQEV_ERR b\n"}, 1, "a"},
      // Bytes that are not UTF-8 (a localised warning, a path) spoil nothing.
      {"foreign bytes around", {"caf\xe9\n\xff\xfe\nQEV_OK 2\n"}, 2, std::nullopt},
      {"foreign bytes inside", {"QEV_ERR no \xff file\n"}, std::nullopt, "no \xef\xbf\xbd file"},
      {"render only", {"QEV_RENDER /tmp/p.png\n"}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const BlenderVerdict v = verdict_of(c.chunks);
    EXPECT_EQ(v.parts, c.parts) << c.name;
    EXPECT_EQ(v.error, c.error) << c.name;
  }
}

TEST(BlenderOutput, KeepsMarkersAfterAFloodOfOtherOutput) {
  BlenderOutput output;
  // 200 chunks of 65,536 bytes make one line of about 13 MB. The newline after it matters: a
  // marker counts only at the start of a line.
  const std::string noise(1 << 16, 'x');
  for (int i = 0; i < 200; ++i) output.add(noise);  // one endless line
  output.add("\n");
  for (int i = 0; i < 200; ++i) output.add("Fra:1 Mem:35M | Syncing part\n");
  output.add("QEV_OK 80\n");
  EXPECT_EQ(output.markers(), std::vector<std::string>{"QEV_OK 80"});
}

TEST(BlenderOutput, CountsOnlyWholeNumbers) {
  // 4294967295 is the largest 32-bit value; one more gives 0 and neither wraps nor sticks at the
  // top. One plus sign is accepted, but a second sign or letters after the digits give 0.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {" 12", 12},        {"+7", 7},        {" 4294967295", 4294967295u},
      {" 4294967296", 0}, {" many", 0},     {"", 0},
      {" -3", 0},         {" 12abc", 0},    {" +", 0},
      {"++1", 0},         {"\t 40 \t", 40},
  };
  for (const auto& [text, count] : cases)
    EXPECT_EQ(marker_count(text), count) << "[" << text << "]";
}

}  // namespace
}  // namespace mentovo
