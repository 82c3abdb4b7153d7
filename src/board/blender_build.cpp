/*
 * Turns a JSON recipe into a base64 GLB model, and a PNG preview on request, by running Blender in
 * the background. The recipe is checked before Blender is looked up or the disk is touched; then
 * script and recipe go into a fresh folder and Blender writes its results next to them. Success is
 * judged by the markers in Blender's output and by whether the model file can be read. The folder
 * lives as long as the build call, so results must be read into memory before it returns.
 */
#include "board/blender_build.hpp"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "board/blender_output.hpp"
#include "board/blender_script.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

struct WorkFiles {
  fs::path script;
  fs::path recipe;
  fs::path model;
  fs::path preview;
};

// The build's folder, removed with everything in it when the build ends.
class WorkFolder {
 public:
  explicit WorkFolder(fs::path dir) : dir_(std::move(dir)) {}
  // Not copyable, because the first copy destroyed would delete the folder while the other still
  // uses it.
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, which matters in a destructor; a
    // folder that cannot be removed is left behind.
    fs::remove_all(dir_, ec);
  }

  WorkFiles files() const {
    return {dir_ / "qev_build.py", dir_ / "recipe.json", dir_ / "model.glb", dir_ / "preview.png"};
  }

 private:
  fs::path dir_;
};

Result<std::string> checked_recipe(const json& recipe) {
  if (!recipe.is_object()) return fail("The 3D design is empty.");
  auto parts = recipe.find("parts");
  if (parts == recipe.end() || !parts->is_array()) return fail("The 3D design is empty.");
  if (parts->empty() || parts->size() > kMostRecipeParts) {
    return fail("The 3D design has too many or no parts.");
  }
  // Invalid UTF-8 is replaced instead of making dump throw. The size limit applies to this text,
  // which is exactly what gets written to the recipe file.
  std::string text = recipe.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > kMostRecipeBytes) return fail("The 3D design is too big.");
  return text;
}

Status write_file(const fs::path& path, std::string_view bytes) {
  files::NewFileOutcome written = files::write_new(path, bytes);
  if (written.kind == files::NewFile::kWritten) return ok_status();
  // An existing file is refused and not overwritten; this outcome is given the system's own
  // message for EEXIST.
  if (written.kind == files::NewFile::kExists) return fail(std::generic_category().message(EEXIST));
  return fail(written.error);
}

std::vector<std::string> blender_argv(const fs::path& blender, const WorkFiles& files,
                                      bool preview) {
  // Blender handles what stands before "--" and leaves the rest to the script: the recipe, the
  // model and, only when wanted, the preview path.
  std::vector<std::string> argv = {
      blender.string(),      "-b", "--factory-startup",   "--python",
      files.script.string(), "--", files.recipe.string(), files.model.string()};
  if (preview) argv.push_back(files.preview.string());
  return argv;
}

struct BlenderRun {
  bool timed_out = false;
  std::vector<std::string> markers;
};

// Runs Blender to its end, reading its output as it comes so that it never
// stalls on a full pipe; past the limit its whole process group is killed.
Result<BlenderRun> run_blender(std::vector<std::string> argv, const BlenderBuildOptions& options) {
  ProcessOptions process;
  process.argv = std::move(argv);
  process.out = ProcessOutput::capture;
  process.err = ProcessOutput::discard;
  process.time_limit = options.time_limit;
  process.limits.memory_bytes = options.memory_limit;
  auto child = Process::start(process);
  if (!child) return fail("Blender couldn't start (" + child.error() + ").");
  // The reads get a deadline too, so a child that prints nothing and keeps its pipe open cannot
  // hold the loop past the limit.
  const auto deadline = SteadyClock::now() + options.time_limit;
  BlenderOutput output;
  BlenderRun run;
  std::string chunk;
  for (;;) {
    chunk.clear();
    const ProcessRead read = child->read_output(chunk, deadline);
    // Added before the read result is looked at, so bytes that arrive with the last read are kept.
    output.add(chunk);
    if (read == ProcessRead::data) continue;
    run.timed_out = read == ProcessRead::timed_out;
    break;
  }
  if (run.timed_out) {
    child->kill();
  } else {
    // The end of the output is not yet the end of the process, so the wait can still run into the
    // time limit.
    run.timed_out = child->wait().timed_out;
  }
  run.markers = output.markers();
  return run;
}

std::string encoded(const std::string& bytes) {
  return base64_encode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

double seconds_since(SteadyClock::time_point start) {
  const std::chrono::duration<double> took = SteadyClock::now() - start;
  // Rounds to milliseconds: 2.34567 s becomes 2345.67, then 2346, then 2.346.
  return std::round(took.count() * 1000.0) / 1000.0;
}

}  // namespace

BlenderBuildOptions default_blender_build_options() {
  BlenderBuildOptions options;
  options.places = default_blender_places();
  std::error_code ec;
  options.temp_root = fs::temp_directory_path(ec);
  if (ec) options.temp_root = "/tmp";
  return options;
}

Result<json> build_with_blender(const json& recipe, bool preview,
                                const BlenderBuildOptions& options) {
  MENTOVO_TRY(text, checked_recipe(recipe));
  auto blender = find_blender(options.places);
  if (!blender) return fail(kBlenderMissingText);
  MENTOVO_TRY(dir, files::make_unique_dir(options.temp_root, "qev-blender-"));
  // Takes charge of the folder before the first write, so each early return below also removes it.
  const WorkFolder folder(*dir);
  const WorkFiles files = folder.files();
  MENTOVO_TRY_STATUS(write_file(files.script, blender_build_script()));
  MENTOVO_TRY_STATUS(write_file(files.recipe, *text));

  // Started after the files are written, so "seconds" covers the Blender run and the reading and
  // encoding of results, but not the search for Blender.
  const auto start = SteadyClock::now();
  MENTOVO_TRY(run, run_blender(blender_argv(*blender, files, preview), options));
  if (run->timed_out) return fail(kBlenderTooLongText);
  const BlenderVerdict verdict = read_markers(run->markers);
  // A model that was exported stands even when the preview after it failed.
  std::optional<std::string> model = verdict.parts ? files::read(files.model) : std::nullopt;
  if (!model) {
    if (verdict.error) return fail("Blender couldn't build it: " + *verdict.error);
    return fail(kBlenderNoModelText);
  }
  // The parts count is set here, because the model is read only when the markers gave one.
  json result = {{"glb", encoded(*model)}, {"parts", *verdict.parts}};
  if (preview) {
    // An unreadable preview only leaves "png" out of the result.
    if (auto png = files::read(files.preview)) result["png"] = encoded(*png);
  }
  result["seconds"] = seconds_since(start);
  return result;
}

}  // namespace mentovo
