/*
 * Checks three decisions about drawing: whether a GPU can be used, whether the DMA-BUF renderer is
 * to be skipped, and whether a page needs GL. The first depends on a folder of device nodes and a
 * text setting, so a parameterized test builds a throwaway folder for each machine and passes both
 * in. The other two are decided from their arguments alone and need no set-up.
 */
#include "platform/linux/drawing_policy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace mentovo {
namespace {

namespace fs = std::filesystem;

struct DriCase {
  const char* name;
  std::vector<const char*> nodes;  // files made in the dri folder
  // Null stands for a setting that is absent. With renderD128 present, "1" turns the GPU down
  // while "0" counts as no wish for software.
  const char* always_software;
  bool gpu;
};

class DrawingPolicyTest : public ::testing::TestWithParam<DriCase> {};

TEST_P(DrawingPolicyTest, GpuOnlyWithARenderNodeAndNoSoftwareWish) {
  const DriCase& c = GetParam();
  // The process id and case name keep cases that run side by side in separate processes out of
  // each other's folder.
  const fs::path dri =
      fs::temp_directory_path() / ("dri-test-" + std::to_string(::getpid()) + "-" + c.name);
  // A folder left by an aborted run under the same process id could add nodes to this case.
  fs::remove_all(dri);
  fs::create_directories(dri);
  // These are ordinary one-byte files, so the expected results rest on names: card0 alone gives
  // false, and renderD128 beside it gives true.
  for (const char* node : c.nodes) std::ofstream(dri / node).put('x');
  EXPECT_EQ(gpu_drawing_available(dri, c.always_software), c.gpu);
  fs::remove_all(dri);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DrawingPolicyTest,
    ::testing::Values(DriCase{"render_node", {"card0", "renderD128"}, nullptr, true},
                      DriCase{"card_only", {"card0"}, nullptr, false},
                      DriCase{"empty", {}, nullptr, false},
                      DriCase{"software_wish", {"renderD128"}, "1", false},
                      DriCase{"software_wish_off", {"renderD128"}, "0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingPolicy, NoDriFolderMeansNoGpu) {
  EXPECT_FALSE(gpu_drawing_available("/nonexistent/dri", nullptr));
}

TEST(DrawingPolicy, DmabufRendererSkippedOnlyWithoutGpuAndWithoutUserChoice) {
  struct Case {
    bool gpu;
    const char* user_choice;
    bool skip;
  };
  const Case cases[] = {
      {false, nullptr, true},  // software GL: the EGL set-up buys nothing
      {true, nullptr, false},
      {false, "0", false},  // the user asked for the DMA-BUF renderer
      {true, "1", false},   // set already; nothing to add
  };
  for (const Case& c : cases) {
    EXPECT_EQ(skip_dmabuf_renderer(c.gpu, c.user_choice), c.skip)
        << "gpu " << c.gpu << ", user " << (c.user_choice ? c.user_choice : "unset");
  }
}

TEST(DrawingPolicy, OnlyThePanelAndOverlaysDrawWithoutGl) {
  EXPECT_FALSE(page_needs_gl("panel.html"));
  EXPECT_FALSE(page_needs_gl("overlay.html?x=0&y=0&s=1"));
  EXPECT_TRUE(page_needs_gl("board.html"));
  EXPECT_TRUE(page_needs_gl("handmouse.html"));
}

}  // namespace
}  // namespace mentovo
