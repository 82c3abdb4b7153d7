// Builds with the Blender the system has (Debian's, installed by the
// project's setup) and reads the GLB that comes back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "board/blender_build.hpp"
#include "board/blender_script.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

json fixture(const std::string& name) {
  // A fixture that cannot be opened makes the parser throw on empty input, so the test fails here
  // and not later on missing keys.
  std::ifstream in(std::string(MENTOVO_FIXTURES) + "/" + name);
  return json::parse(in);
}

// The caller has to make sure that four bytes exist at the offset; glb_json checks for 20 bytes
// before it reads at 12. Copying the bytes also works where the offset is not aligned.
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;  // GLB is little-endian, as is every machine we build for
}

// The JSON chunk of a binary glTF file.
json glb_json(const std::string& glb) {
  // The file header takes 12 bytes and the chunk header 8: length at 12, type at 16, JSON text
  // from 20. A wrong header gives null, and text that does not parse gives a discarded value, so
  // the is_object() check in the test catches both. The length is widened before 20 is added, so
  // that a huge value does not wrap in 32 bits.
  if (glb.size() < 20 || glb.compare(0, 4, "glTF") != 0) return nullptr;
  const std::uint32_t length = u32_at(glb, 12);
  if (glb.compare(16, 4, "JSON") != 0 || 20 + std::size_t{length} > glb.size()) return nullptr;
  return json::parse(glb.substr(20, length), nullptr, false);
}

// The pointer leads into the document passed in, so that must outlive it. With several nodes of
// one name the first is returned, with none a null pointer.
const json* node_named(const json& gltf, const std::string& name) {
  for (const json& node : gltf["nodes"]) {
    if (node.value("name", "") == name) return &node;
  }
  return nullptr;
}

// glTF may leave the translation out when a node is not moved, which means zero on all three axes.
std::vector<double> translation(const json& node) {
  return node.contains("translation") ? node["translation"].get<std::vector<double>>()
                                      : std::vector<double>{0, 0, 0};
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& what) {
  // This ends only the helper and not the calling test, but it keeps the loop from reading past
  // the shorter list.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

// Looks at the first primitive only; -1 stands for a primitive without a material.
int material_of(const json& gltf, const json& node) {
  return gltf["meshes"][node["mesh"].get<int>()]["primitives"][0].value("material", -1);
}

// Returns the accessor, not the points: its "min" and "max" give the bounds of the shape, so the
// binary chunk need not be decoded.
const json& positions(const json& gltf, const json& node) {
  const json& primitive = gltf["meshes"][node["mesh"].get<int>()]["primitives"][0];
  return gltf["accessors"][primitive["attributes"]["POSITION"].get<int>()];
}

// Three indices make a triangle, so 36 indices count as 12. Further primitives of the mesh are not
// added; triangles() below sums those of the whole file.
std::size_t triangles_of(const json& gltf, const json& node) {
  const json& primitive = gltf["meshes"][node["mesh"].get<int>()]["primitives"][0];
  return gltf["accessors"][primitive["indices"].get<int>()]["count"].get<std::size_t>() / 3;
}

// Walks the meshes and not the nodes, so a mesh used by two nodes counts once.
std::size_t triangles(const json& gltf) {
  std::size_t count = 0;
  for (const json& mesh : gltf["meshes"]) {
    for (const json& primitive : mesh["primitives"]) {
      count += gltf["accessors"][primitive["indices"].get<int>()]["count"].get<std::size_t>() / 3;
    }
  }
  return count;
}

// One build covers the whole list of parts; the checks afterwards look at single nodes of the same
// file. Without Blender the test fails, it is not skipped.
TEST(RealBlender, BuildsARecipeIntoNamedPlacedNodes) {
  const BlenderBuildOptions options = default_blender_build_options();
  ASSERT_TRUE(find_blender(options.places))
      << "Blender is not installed (tools/setup.sh installs it)";

  // The id table the studio page is checked against comes first, so that
  // the parts keep its indices.
  const json ids = fixture("blender_node_ids.json");
  json parts = ids["parts"];
  const json made = json::array({
      {{"id", "body"},
       {"label", "Body"},
       {"info", "Holds it all"},
       {"explode", {1, 2, 3}},
       {"pos", {0, 10, 0}},
       {"size", {4, 2, 6}},
       {"material", {{"preset", "metal"}, {"color", "#ff0000"}}}},
      {{"id", "twin"},
       {"pos", {8, 10, 0}},
       {"material", {{"preset", "metal"}, {"color", "#FF0000"}}}},
      {{"id", "grey"}, {"material", {{"color", "red"}}}},
      {{"id", "vase"},
       {"shape", "lathe"},
       {"profile", {{0, 0}, {3, 0}, {4, 5}, {2, 10}}},
       {"pos", {10, 0, 0}}},
      // Points around "pos" are model coordinates; points around the origin move to "pos".
      {{"id", "hose"},
       {"shape", "pipe"},
       {"path", {{20, 0, 0}, {25, 5, 0}, {30, 5, 5}}},
       {"pos", {25, 3, 2}}},
      {{"id", "tube"}, {"shape", "pipe"}, {"path", {{0, 0, 0}, {0, 5, 0}}}, {"pos", {-20, 0, 0}}},
      {{"id", "plate"},
       {"size", {10, 1, 10}},
       {"pos", {0, -5, 0}},
       {"mods", {{{"hole", {{"shape", "cylinder"}, {"size", {3, 4, 3}}, {"pos", {0, -5, 0}}}}}}}},
      // Only the first 8 modifiers count: the array after them adds no copies.
      {{"id", "tenmods"},
       {"size", {2, 2, 2}},
       {"pos", {0, 0, -30}},
       {"mods",
        {{{"smooth", true}},
         {{"smooth", true}},
         {{"smooth", true}},
         {{"smooth", true}},
         {{"smooth", true}},
         {{"smooth", true}},
         {{"smooth", true}},
         {{"smooth", true}},
         {{"array", {{"count", 3}, {"offset", {10, 0, 0}}}}}}}},
      // One entry is one modifier: the bevel, not the subdivision beside it.
      {{"id", "bevelled"}, {"pos", {0, 0, 30}}, {"mods", {{{"bevel", 0.1}, {"subsurf", 3}}}}},
      // Names of the wrong JSON type fall back to the defaults instead of failing the build.
      {{"id", "odd"},
       {"shape", {"box"}},
       {"pos", {0, 0, 40}},
       {"material", {{"preset", {{"x", 1}}}}},
       {"mods", {{{"mirror", {1}}}, {{"radial", {{"axis", json::array()}}}}}}},
      // Asks for hundreds of millions of faces; the face budget brings it down.
      {{"id", "swarm"},
       {"shape", "sphere"},
       {"mods", {{{"subsurf", 3}}, {{"array", {{"count", 64}}}}, {{"radial", {{"count", 64}}}}}}},
  });
  for (const json& part : made) parts.push_back(part);
  const auto built = build_with_blender(json{{"title", "test"}, {"parts", parts}}, false, options);
  ASSERT_TRUE(built) << built.error();
  // Entries that are not objects make no part, so they must not be counted in the expected number
  // either.
  const std::size_t objects =
      std::count_if(parts.begin(), parts.end(), [](const json& p) { return p.is_object(); });
  EXPECT_EQ((*built)["parts"], objects);
  const json gltf = glb_json(*base64_decode_strict((*built)["glb"].get<std::string>()));
  ASSERT_TRUE(gltf.is_object());

  // A node without a name enters the set as an empty string and so shows up in the comparison.
  std::set<std::string> names;
  for (const json& node : gltf["nodes"]) names.insert(node.value("name", ""));
  std::set<std::string> expected;
  for (const json& id : ids["ids"]) {
    if (id.is_string()) expected.insert(id.get<std::string>());
  }
  for (const json& part : made) expected.insert(part["id"].get<std::string>());
  // Comparing whole sets catches nodes too many as well as nodes missing. Two nodes of the same
  // name would fall together here; the part count above is a separate check.
  EXPECT_EQ(names, expected);

  const json* body = node_named(gltf, "body");
  ASSERT_NE(body, nullptr);
  // Recipe lengths are divided by 100 on the way into the file: the height 10 becomes 0.1. The
  // explode vector is passed on as written.
  expect_near(translation(*body), {0, 0.1, 0}, "body");
  EXPECT_EQ((*body)["extras"]["label"], "Body");
  EXPECT_EQ((*body)["extras"]["info"], "Holds it all");
  expect_near((*body)["extras"]["explode"].get<std::vector<double>>(), {1, 2, 3}, "explode");
  EXPECT_EQ((*node_named(gltf, "bolt-2"))["extras"]["label"], "bolt-2");
  // The hose's path runs from 20 to 30 in x, around its "pos" of 25, so its points already lie in
  // place and the node stays at the origin. The tube's path starts at the origin, so its node
  // carries the move: -20 becomes -0.2.
  expect_near(translation(*node_named(gltf, "hose")), {0, 0, 0}, "hose");
  expect_near(translation(*node_named(gltf, "tube")), {-0.2, 0, 0}, "tube");

  const json& ten = positions(gltf, *node_named(gltf, "tenmods"));
  // A width of 2 in the recipe is 0.02 here. Copies from the ninth modifier would stretch the
  // bounds along x.
  EXPECT_NEAR(ten["max"][0].get<double>() - ten["min"][0].get<double>(), 0.02, 1e-4);
  // Six faces subdivided three times give 6 * 64 = 384 quads, or 768 triangles, so fewer than 500
  // shows that the subdivision was left out.
  EXPECT_LT(triangles_of(gltf, *node_named(gltf, "bevelled")), 500u);

  // The same index means one shared material: the two colours differ only in the case of their hex
  // letters.
  EXPECT_EQ(material_of(gltf, *body), material_of(gltf, *node_named(gltf, "twin")));
  // The word "red" is not taken as a colour; the material ends up as the grey 0.8 with full alpha.
  const json& grey = gltf["materials"][material_of(gltf, *node_named(gltf, "grey"))];
  expect_near(grey["pbrMetallicRoughness"]["baseColorFactor"].get<std::vector<double>>(),
              {0.8, 0.8, 0.8, 1}, "grey");
  // The script's budget is 500,000 faces, two triangles each at most.
  EXPECT_LT(triangles(gltf), 1'100'000u);
}

// The script run by hand, as a broken caller or recipe would run it.
TEST(RealBlender, TheScriptReportsThroughMarkersAndExitCodes) {
  auto blender = find_blender(default_blender_build_options().places);
  ASSERT_TRUE(blender) << "Blender is not installed (tools/setup.sh installs it)";
  namespace fs = std::filesystem;
  // A directory of its own for each run, so that test processes running at the same time do not
  // meet each other's files.
  auto made = files::make_unique_dir(fs::temp_directory_path(), "mentovo-blender-script-");
  ASSERT_TRUE(made) << made.error();
  const fs::path dir = *made;
  ASSERT_EQ(files::write_new(dir / "qev_build.py", blender_build_script()).kind,
            files::NewFile::kWritten);
  ASSERT_EQ(files::write_new(dir / "list.json", "[1, 2]").kind, files::NewFile::kWritten);
  ASSERT_EQ(
      files::write_new(dir / "broken.json", R"({"parts": [{"shape": "lathe", "profile": [[1]]}]})")
          .kind,
      files::NewFile::kWritten);
  auto path = [&](const char* name) { return (dir / name).string(); };
  struct Case {
    std::string name;
    std::vector<std::string> args;  // after the script
    int code;
    std::string marker;  // the start of the one marker line
  };
  // The three exit codes in turn: 2 for wrong arguments, 0 for a run that built nothing, 1 for a
  // recipe that fails. Blender leaves what follows "--" to the script, so the first case gives the
  // script no arguments of its own.
  const std::vector<Case> cases = {
      {"no --",
       {path("list.json"), path("a.glb")},
       2,
       "QEV_ERR usage: -- recipe.json out.glb [preview.png]"},
      // Not a recipe object: nothing is built, and no preview is made of nothing.
      {"nothing built", {"--", path("list.json"), path("b.glb"), path("b.png")}, 0, "QEV_OK 0"},
      {"broken",
       {"--", path("broken.json"), path("c.glb")},
       1,
       "QEV_ERR profile point 0 is not a list"},
  };
  // All the processes are started before the first is waited for, so they run side by side. Their
  // order is that of the cases, which lets the second loop pair them by index.
  std::vector<Process> running;
  for (const auto& c : cases) {
    ProcessOptions options;
    options.argv = {blender->string(), "-b", "--factory-startup", "--python", path("qev_build.py")};
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    // Error output is dropped, so a marker is found below only if the script prints it to standard
    // output.
    options.err = ProcessOutput::discard;
    options.time_limit = kBlenderTimeLimit;
    auto child = Process::start(options);
    ASSERT_TRUE(child) << child.error();
    running.push_back(std::move(*child));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ProcessExit exit = running[i].wait();
    std::vector<std::string> markers;
    std::istringstream lines(exit.output);
    // Blender prints lines of its own around the script's, so only those that begin with the
    // marker prefix are kept.
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("QEV_")) markers.push_back(line);
    }
    const Case& c = cases[i];
    EXPECT_EQ(exit.code, c.code) << c.name;
    // Stops the test unless there is exactly one marker, because the checks after it read the
    // first element.
    ASSERT_EQ(markers.size(), 1u) << c.name << ": " << exit.output;
    EXPECT_TRUE(markers[0].starts_with(c.marker)) << c.name << ": " << markers[0];
    // A recipe that fails must also name a line in its message, which the fixed start of the
    // marker does not cover.
    if (c.code == 1) {
      EXPECT_NE(markers[0].find(" (line "), std::string::npos) << markers[0];
    }
  }
  // The second case passed this path as its preview. It can be checked only after all processes
  // have ended and before the directory is removed.
  EXPECT_FALSE(fs::exists(dir / "b.png"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mentovo
