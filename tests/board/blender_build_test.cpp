/*
 * Calls build_with_blender while a small shell script plays Blender, so each test decides what the
 * program prints and writes. The fixture gives every test its own folder tree, with the script
 * under opt, where it is looked for, and the build's working folders under tmp. A build passes its
 * file paths to the script as arguments, reads the QEV_OK or QEV_ERR lines it prints and returns
 * the model as base64. Several tests then check that tmp is empty again, after successes and
 * failures alike.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/blender_build.hpp"
#include "board/blender_script.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The fake Blender gets the real command line:
// -b --factory-startup --python $4=script -- $6=recipe $7=model [$8=preview]
class FakeBlenderBuild : public ::testing::Test {
 protected:
  // The random suffix keeps test runs at the same time out of each other's folders. work is built
  // from root, so root must come first.
  fs::path root = fs::temp_directory_path() /
                  ("mentovo-blender-build-" + std::to_string(std::random_device{}()));
  fs::path work = root / "tmp";
  BlenderBuildOptions options;

  void SetUp() override {
    fs::create_directories(work);
    options.places.install_roots = {root / "opt"};
    options.temp_root = work;
    // Far more than these scripts need, so a slow machine doesn't cause a time-out; the hanging
    // test sets its own short limit.
    options.time_limit = std::chrono::seconds(30);
  }
  void TearDown() override { fs::remove_all(root); }

  // Writes the script over any earlier one, so a test can change Blender's behaviour between
  // builds.
  void fake_blender(const std::string& body) {
    const fs::path program = root / "opt/blender-9.9/blender";
    fs::create_directories(program.parent_path());
    // The temporary stream closes at the end of this statement. Linux refuses to run a file that
    // is still open for writing, so it must not be kept open.
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  // Makes the given number of equal parts; the round brackets matter, since they ask the vector
  // for copies instead of a list of two values.
  static json recipe(std::size_t parts = 1) {
    return json{{"title", "t"}, {"parts", std::vector<json>(parts, json{{"id", "p"}})}};
  }

  Result<json> build(const json& r = recipe(), bool preview = false) {
    return build_with_blender(r, preview, options);
  }

  // Dereferences without a check, so callers must first assert that the build succeeded.
  static std::string glb_of(const Result<json>& built) {
    return *base64_decode_strict((*built)["glb"].get<std::string>());
  }

  bool work_is_empty() const { return fs::is_empty(work); }
};

TEST_F(FakeBlenderBuild, ReadsTheMarkersAndTheModel) {
  struct Case {
    std::string name;
    std::string script;
    bool preview;
    std::string outcome;  // "ok <parts>" or the failure text
  };
  // Success takes both a QEV_OK line and a model file; either one alone gives kBlenderNoModelText.
  // An unreadable part count becomes 0 and doesn't fail the build. In the foreign bytes case,
  // octal 351 is the single byte 0xE9, which is not valid UTF-8 before a newline, and the marker
  // after it must still be read.
  const std::vector<Case> cases = {
      {"count", "printf GLB > \"$7\"; echo 'QEV_OK 12'", false, "ok 12"},
      {"no number", "printf GLB > \"$7\"; echo 'QEV_OK many'", false, "ok 0"},
      // The export worked and only the preview failed: the model stands.
      {"preview failed", "printf GLB > \"$7\"; echo 'QEV_OK 3'; echo 'QEV_ERR no GPU (line 400)'",
       true, "ok 3"},
      {"error", "echo 'QEV_ERR profile point 0 is not a list (line 120)'; exit 1", false,
       "Blender couldn't build it: profile point 0 is not a list (line 120)"},
      {"marker without a file", "echo 'QEV_OK 1'", false, kBlenderNoModelText},
      {"file without a marker", "printf GLB > \"$7\"", false, kBlenderNoModelText},
      {"foreign bytes", "printf 'caf\\351\\n'; printf GLB > \"$7\"; echo 'QEV_OK 1'", false,
       "ok 1"},
      // Standard input reads nothing: a Blender waiting on it would hang.
      {"stdin",
       "if read line; then echo 'QEV_ERR stdin'; else printf GLB > \"$7\"; echo 'QEV_OK 1'; fi",
       false, "ok 1"},
  };
  for (const auto& c : cases) {
    fake_blender(c.script);
    const auto built = build(recipe(), c.preview);
    if (c.outcome.starts_with("ok ")) {
      ASSERT_TRUE(built) << c.name << ": " << built.error();
      // Skips the three characters of "ok ", so "ok 12" gives "12" and then the number 12.
      EXPECT_EQ((*built)["parts"], std::stoul(c.outcome.substr(3))) << c.name;
      EXPECT_EQ(glb_of(built), "GLB") << c.name;
      // Holds for the preview case too: a picture that wasn't written is left out, not returned
      // empty.
      EXPECT_FALSE(built->contains("png")) << c.name;
      EXPECT_TRUE((*built)["seconds"].is_number()) << c.name;
    } else {
      ASSERT_FALSE(built) << c.name;
      EXPECT_EQ(built.error(), c.outcome) << c.name;
    }
    // Checked for each case, since a failed build has to clean up just as a good one does.
    EXPECT_TRUE(work_is_empty()) << c.name << ": the build's folder stayed";
  }
}

TEST_F(FakeBlenderBuild, PassesThePreviewPathOnlyWhenAskedAndReturnsThePicture) {
  // The model holds the command line, one argument a line.
  fake_blender(
      "printf '%s\\n' \"$@\" > \"$7\"; [ $# -eq 8 ] && printf PNG > \"$8\"; echo 'QEV_OK 1'");
  for (bool preview : {false, true}) {
    const auto built = build(recipe(), preview);
    ASSERT_TRUE(built) << built.error();
    std::vector<std::string> args;
    // The shell counts arguments from $1 and the vector from 0, so the script path $4 is args[3]
    // and the model path $7 is args[6].
    std::istringstream lines(glb_of(built));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    // The preview path is the eighth argument and is left off altogether when no preview is asked
    // for.
    ASSERT_EQ(args.size(), preview ? 8u : 7u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3),
              (std::vector<std::string>{"-b", "--factory-startup", "--python"}));
    EXPECT_EQ(args[4], "--");
    const fs::path dir = fs::path(args[3]).parent_path();
    // The build makes its own folder directly under temp_root, and all its files share that
    // folder.
    EXPECT_EQ(dir.parent_path(), work);
    EXPECT_TRUE(dir.filename().string().starts_with("qev-blender-"));
    EXPECT_EQ(args[3], (dir / "qev_build.py").string());
    EXPECT_EQ(args[5], (dir / "recipe.json").string());
    EXPECT_EQ(args[6], (dir / "model.glb").string());
    if (preview) {
      EXPECT_EQ(args[7], (dir / "preview.png").string());
      EXPECT_EQ(*base64_decode_strict((*built)["png"].get<std::string>()), "PNG");
    } else {
      EXPECT_FALSE(built->contains("png"));
    }
  }
}

TEST_F(FakeBlenderBuild, WritesTheScriptAndTheRecipeIntoAPrivateFolder) {
  // The build's folder is gone once build returns, so the fake copies the file of interest into
  // the model, which is the way to get its content out.
  const std::string copy = "cat \"$4\" > \"$7\"; echo 'QEV_OK 1'";
  fake_blender(copy);
  auto built = build();
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(glb_of(built), blender_build_script());

  fake_blender("cat \"$6\" > \"$7\"; echo 'QEV_OK 1'");
  // The accented letter shows that text beyond ASCII reaches the recipe file byte for byte as dump
  // writes it.
  const json r = {{"parts", {{{"id", "é"}}}}, {"title", "x"}};
  built = build(r);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(glb_of(built), r.dump());

  // stat prints the folder's permission bits in octal; 700 lets the owner in and nobody else.
  fake_blender("stat -c %a \"$(dirname \"$4\")\" > \"$7\"; echo 'QEV_OK 1'");
  built = build();
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(glb_of(built), "700\n");
}

TEST_F(FakeBlenderBuild, NeverReturnsAModelOfAnEarlierBuild) {
  fake_blender("printf OLD > \"$7\"; echo 'QEV_OK 1'");
  ASSERT_TRUE(build());
  // Prints the marker but writes no file. If the first build's model were still within reach, this
  // build would return OLD.
  fake_blender("echo 'QEV_OK 1'");
  const auto second = build();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kBlenderNoModelText);
  // echo ends with status 0, so this failure doesn't depend on the exit code.
  fake_blender("echo 'QEV_ERR broke (line 1)'");
  ASSERT_FALSE(build());
  EXPECT_TRUE(work_is_empty());
}

TEST_F(FakeBlenderBuild, RefusesABadRecipeBeforeWritingAnything) {
  // The file named ran is the trace that Blender was started; it lies outside tmp, so cleaning up
  // can't remove it.
  fake_blender("touch \"" + (root / "ran").string() + "\"; echo 'QEV_OK 1'");
  json big = recipe();
  // The text alone already has kMostRecipeBytes bytes, so the keys and quotes around it push the
  // recipe over the limit.
  big["parts"][0]["info"] = std::string(kMostRecipeBytes, 'x');
  // The first four have no list of parts at all. The next two lie just outside the allowed range
  // of 1 to 80.
  const std::vector<std::pair<json, std::string>> cases = {
      {json(nullptr), "The 3D design is empty."},
      {json::array({{{"id", "p"}}}), "The 3D design is empty."},
      {json{{"parts", json::object()}}, "The 3D design is empty."},
      {json{{"title", "no parts"}}, "The 3D design is empty."},
      {recipe(0), "The 3D design has too many or no parts."},
      {recipe(81), "The 3D design has too many or no parts."},
      {big, "The 3D design is too big."},
  };
  for (const auto& [r, text] : cases) {
    const auto built = build(r);
    ASSERT_FALSE(built) << r.dump().substr(0, 80);
    EXPECT_EQ(built.error(), text);
  }
  EXPECT_FALSE(fs::exists(root / "ran"));
  EXPECT_TRUE(work_is_empty());
  (void)build(recipe(80));
  // The build's result is ignored because the fake writes no model; that it ran at all shows that
  // the recipe was accepted.
  EXPECT_TRUE(fs::exists(root / "ran")) << "80 parts are allowed";
}

TEST_F(FakeBlenderBuild, SaysWhenBlenderIsMissingOrCannotStart) {
  // No fake has been written yet, so there is nothing under opt to find.
  auto built = build();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), kBlenderMissingText);

  const fs::path program = root / "opt/blender-9.9/blender";
  fs::create_directories(program.parent_path());
  // The file may be run, so it is accepted as a Blender, but the system can't execute plain text
  // without a #! line.
  std::ofstream(program) << "not a program\n";
  fs::permissions(program, fs::perms::owner_all);
  built = build();
  ASSERT_FALSE(built);
  // Compares only the beginning, because the reason in the brackets comes from the system.
  EXPECT_TRUE(built.error().starts_with("Blender couldn't start (")) << built.error();
  EXPECT_TRUE(work_is_empty());
}

TEST_F(FakeBlenderBuild, RunsBlenderUnderTheAddressSpaceLimit) {
  options.memory_limit = 3ull << 30;
  fake_blender("ulimit -v > \"$7\"; echo 'QEV_OK 1'");
  const auto built = build();
  ASSERT_TRUE(built) << built.error();
  // ulimit -v reports units of 1024 bytes: 3 GiB is 3221225472 bytes, which gives 3145728.
  EXPECT_EQ(glb_of(built), std::to_string((3ull << 30) / 1024) + "\n");
}

// Running, not yet reaped by whoever adopted it, and not a zombie.
bool alive(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text;
  // A process that has ended and been reaped has no stat file left.
  if (!std::getline(stat, text)) return false;
  // The line reads like "42 (sh) S". The name in brackets may itself hold brackets or spaces, so
  // the last closing one is used; here it is at index 6 and the state letter two further on, at 8.
  const auto state_at = text.rfind(')');
  return state_at != std::string::npos && state_at + 2 < text.size() && text[state_at + 2] != 'Z';
}

TEST_F(FakeBlenderBuild, AHangingBlenderIsKilledAtTheLimitWithEverythingItStarted) {
  // Kept outside tmp so that the list survives the removal of the build's folder.
  const fs::path pids = root / "pids";
  // Starts a long sleep in the background, writes down its process number and the shell's own,
  // then waits. QEV_OK is printed before the wait, so the time-out must win over a success marker
  // already seen.
  fake_blender("sleep 600 & echo $! > \"" + pids.string() + "\"; echo $$ >> \"" + pids.string() +
               "\"; echo 'QEV_OK 1'; wait");
  options.time_limit = std::chrono::milliseconds(500);
  const auto started = std::chrono::steady_clock::now();
  const auto built = build();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), kBlenderTooLongText);
  // Leaves room for a slow machine while staying far below the 600 seconds of the sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(work_is_empty());

  std::vector<std::string> started_pids;
  std::ifstream file(pids);
  for (std::string pid; file >> pid;) started_pids.push_back(pid);
  // One number for the sleep and one for the shell; with fewer, the loop below would miss a
  // process.
  ASSERT_EQ(started_pids.size(), 2u);
  // An orphan is reaped by whoever adopts it, in its own time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Both processes share the one deadline, so the wait is ten seconds in all, not for each.
  for (const auto& pid : started_pids) {
    while (alive(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(alive(pid)) << pid;
  }
}

}  // namespace
}  // namespace mentovo
