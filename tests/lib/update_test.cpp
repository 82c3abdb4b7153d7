#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../support/standin_core.hpp"
#include "ai/http_client.hpp"
#include "core/emitters.hpp"
#include "lib/error_report.hpp"
#include "lib/update/update_flow.hpp"
#include "platform/process.hpp"
#include "platform/program_file.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error; publish relies on this to
// notice that signing failed.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the old content. The temporary stream closes at the end of the statement, so the text
// is written out before the next line runs. The folder has to exist, as a failed open is not
// reported.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string base64_of(const std::string& text) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Runs a command to its end and returns its output. Failures come back as text too, so a caller
// can print them in an assertion, but one that ignores the result learns of a failure only through
// what is missing afterwards.
std::string run(const std::vector<std::string>& argv) {
  auto child = Process::start({.argv = argv, .err = ProcessOutput::capture});
  if (!child) return "cannot start " + argv[0] + ": " + child.error();
  ProcessExit exit = child->wait();
  return exit.code == 0 ? exit.output : "failed: " + exit.output;
}

TEST(UpdateVersions, NumericPartsDecideAndAReleaseBeatsItsPreRelease) {
  struct Case {
    const char* offered;
    const char* current;
    bool newer;
  };
  // Parts compare as numbers: 1.10.0 beats 1.9.13 because 10 > 9, although as text it would sort
  // lower. A leading v and a missing third part are accepted, and text that is no version is never
  // newer.
  for (const Case& c : std::vector<Case>{{"1.10.0", "1.9.13", true},
                                         {"1.9.13", "1.9.13", false},
                                         {"1.9.2", "1.9.13", false},
                                         {"v2.0", "1.9.13", true},
                                         {"2.0.0-beta.1", "1.9.13", true},
                                         {"2.0.0", "2.0.0-beta.1", true},
                                         {"2.0.0-beta.1", "2.0.0", false},
                                         {"two", "1.9.13", false},
                                         {"", "1.9.13", false}}) {
    EXPECT_EQ(version_newer(c.offered, c.current), c.newer) << c.offered << " vs " << c.current;
  }
}

TEST(UpdateVersions, OnlyTheJsonValueTrueMakesAnUpdateRequired) {
  struct Case {
    const char* raw;
    bool must;
  };
  // The raw description is judged strictly: the string "true", the number 1 and an object wrapped
  // in an array all count as not required.
  for (const Case& c : std::vector<Case>{{R"({"version":"2.0.0"})", false},
                                         {R"({"mustUpdate":"true"})", false},
                                         {R"({"mustUpdate":1})", false},
                                         {R"({"mustUpdate":null})", false},
                                         {R"([{"mustUpdate":true}])", false},
                                         {R"({"mustUpdate":true})", true}}) {
    EXPECT_EQ(must_update(UpdateOffer{.raw = c.raw}), c.must) << c.raw;
  }
}

TEST(UpdateVersions, TheEndpointCarriesTheTargetArchAndEncodedVersion) {
  // The config gives neither target nor architecture; the updater supplies both. The version is
  // percent-encoded, so + becomes %2B and the space %20 and neither can change the meaning of the
  // URL.
  UpdaterConfig config{.endpoint = "https://u.test/update/{{target}}/{{arch}}/{{current_version}}",
                       .current_version = "1.9.13+build 5"};
  EXPECT_EQ(update_endpoint_url(config), "https://u.test/update/linux/x86_64/1.9.13%2Bbuild%205");
}

// The tiny program that an install replaces, and the one that replaces it.
constexpr const char* kOldProgram = "#!/bin/sh\necho 1.9.13\n";
// Both scripts print their version, so running the installed file tells which of them is in place.
constexpr const char* kNewProgram = "#!/bin/sh\n# a new version\necho 2.0.0\n";

// The key pair is made once for the suite and kept in static members, since the tests only read
// it. The slot, the counters and the program folder are new for each test.
class UpdateTest : public StandinCoreTest {
 protected:
  // This hides the base class's function of the same name, so the base has to be called by hand,
  // and first, because dir_ is used right after it. The -W option makes a key without a password;
  // otherwise minisign would ask for one.
  static void SetUpTestSuite() {
    StandinCoreTest::SetUpTestSuite();
    keys_ = dir_ / "keys";
    fs::create_directories(keys_);
    key_made_ = run({"minisign", "-G", "-W", "-p", (keys_ / "k.pub").string(), "-s",
                     (keys_ / "k.sec").string()});
  }

  void SetUp() override {
    StandinCoreTest::SetUp();
    // Key creation is checked here, and key_made_ holds the output of minisign to explain a
    // failure.
    ASSERT_TRUE(fs::exists(keys_ / "k.pub")) << key_made_;
    updates_ = dir_ / "updates";
    // The folder has the same path in each test, so it is emptied; otherwise a description left by
    // an earlier test could be offered again.
    fs::remove_all(updates_);
    fs::create_directories(updates_);
    // The serial number gives each test its own program folder, so changes to its permissions or
    // content do not reach the next test.
    work_ = dir_ / ("work-" + std::to_string(++serial_));
    fs::create_directories(work_);
    program_path_ = work_ / "tiny";
    write_text(program_path_, kOldProgram);
    // A file written through a stream is not executable, and the script has to be run directly.
    fs::permissions(program_path_, fs::perms::owner_all);
    // The placeholders stay in the text; the updater fills them in when it builds the request.
    config_.endpoint = server_->base_url() + "/update/{{target}}/{{arch}}/{{current_version}}";
    // The key is the whole minisign key file in base64, not just the key line inside it. The
    // signature in publish is packed the same way.
    config_.public_key = base64_of(read_text(keys_ / "k.pub"));
    config_.current_version = "1.9.13";
    core->prefs.with([](Config& c) { c.share_usage = true; });
  }

  // Publishes `bytes` signed with the test key, the signature's trusted
  // comment naming `signed_as` (none: minisign's own comment); `tamper`
  // changes the file after signing.
  void publish(const std::string& bytes, json extra = json::object(), bool tamper = false,
               std::optional<std::string> signed_as = "2.0.0") {
    // The file name is fixed, even when extra describes another version. A second call in the same
    // test overwrites the package and its description.
    fs::path package = updates_ / "mentovo-2.0.0";
    write_text(package, bytes);
    std::vector<std::string> sign{"minisign",      "-S", "-s", (keys_ / "k.sec").string(), "-m",
                                  package.string()};
    // The trusted comment is covered by minisign's signature, so the version in it cannot be
    // altered without the key. Its fields are separated by a tab.
    if (signed_as) sign.insert(sign.end(), {"-t", "timestamp:1765000000\tversion:" + *signed_as});
    std::string signed_out = run(sign);
    std::string signature = read_text(package.string() + ".minisig");
    // A failed assertion here leaves only this helper; the calling test goes on with no new
    // description.
    ASSERT_FALSE(signature.empty()) << signed_out;
    // One more byte after signing is enough to break the match between package and signature.
    if (tamper) write_text(package, bytes + "#");
    json doc{{"version", "2.0.0"},
             {"pub_date", "2026-12-01T00:00:00Z"},
             {"platforms",
              {{"linux-x86_64",
                {{"url", server_->base_url() + "/updates/mentovo-2.0.0"},
                 {"signature", base64_of(signature)}}}}}};
    // Only top-level keys are merged: {"version", "1.9.0"} replaces the version, while a
    // "platforms" entry would replace the whole object with its URL and signature.
    doc.update(extra);
    write_text(updates_ / "update.json", doc.dump());
  }

  // Each call makes new hooks, but they share this fixture's slot, so an offer found with one set
  // can be installed with another.
  UpdateHooks hooks() {
    UpdateHooks h;
    // Reads config_ and program_path_ when it is called, not when the hooks are made, so a test
    // can change either between check and install.
    h.updater = [this] {
      return Updater::create(config_, core->server->http(), program_file_at(program_path_));
    };
    h.slot = slot_;
    h.save_studio = [this] { steps_ += "save "; };
    h.quiet_shell = [this] {
      ++quieted_;
      steps_ += "quiet ";
    };
    // Unlike a real restart this one returns, so update_install comes back with an error even
    // after a good install. Tests of that path therefore look at restarts_ and the program file
    // instead of the result.
    h.restart = [this] {
      ++restarts_;
      steps_ += "restart ";
    };
    h.errors = errors_;
    return h;
  }

  // Picks the progress events out of all that were sent, in their order.
  std::vector<json> progress() const {
    std::vector<json> out;
    for (const json& e : desktop.events->qev()) {
      if (e.value("type", "") == "update_progress") out.push_back(e);
    }
    return out;
  }

  static inline fs::path keys_;
  static inline std::string key_made_;
  static inline int serial_ = 0;
  fs::path updates_, work_, program_path_;
  UpdaterConfig config_;
  std::shared_ptr<PendingUpdate> slot_ = std::make_shared<PendingUpdate>();
  std::shared_ptr<ErrorReporter> errors_ = std::make_shared<ErrorReporter>();
  int quieted_ = 0;
  int restarts_ = 0;
  // The hooks append their names here, which makes their order testable and not just their number.
  std::string steps_;
};

TEST_F(UpdateTest, ANewerVersionIsOfferedAndKeptInTheSlot) {
  publish(kNewProgram, {{"notes", "Faster answers"}, {"mustUpdate", true}});
  auto reply = update_check(hooks(), "1.9.13");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, (json{{"available", true},
                          {"current", "1.9.13"},
                          {"version", "2.0.0"},
                          {"notes", "Faster answers"},
                          {"mustUpdate", true}}));
  auto request = requests_to("/update/linux/x86_64/1.9.13");
  ASSERT_EQ(request.size(), 1u);
  // The update server is not sent the API key header.
  EXPECT_FALSE(request[0]["headers"].contains("x-api-key"));
  // Taking the offer empties the slot, so this has to come after the other checks.
  EXPECT_TRUE(slot_->take().has_value());
}

TEST_F(UpdateTest, NoNotesGiveAnEmptyStringAndA204ClearsTheSlot) {
  publish(kNewProgram);
  auto found = update_check(hooks(), "1.9.13");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["notes"], "");
  EXPECT_EQ((*found)["mustUpdate"], false);

  // Without a description the server answers 204, meaning no update. That is a successful check
  // and it drops the earlier offer.
  fs::remove(updates_ / "update.json");
  auto none = update_check(hooks(), "1.9.13");
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, (json{{"available", false}, {"current", "1.9.13"}}));
  auto install = update_install(*core, hooks());
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error(), kUpdateNoneWaiting);
}

TEST_F(UpdateTest, AFailedCheckKeepsTheEarlierUpdateWhichStillInstalls) {
  publish(kNewProgram);
  ASSERT_TRUE(update_check(hooks(), "1.9.13"));
  // A description that does not parse is an error, not a "no update" answer, so the offer from the
  // first check stays in the slot.
  write_text(updates_ / "update.json", "{not json");
  auto failed = update_check(hooks(), "1.9.13");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Could not fetch a valid release JSON from the remote");

  (void)update_install(*core, hooks());
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(read_text(program_path_), kNewProgram);
}

TEST_F(UpdateTest, ATamperedPackageIsRefusedAndTheProgramIsLeftAsItWas) {
  publish(kNewProgram, json::object(), /*tamper=*/true);
  // The check still succeeds: it reads the description and the signature, which are both intact.
  // Only the download compares the signature with the package's bytes.
  ASSERT_TRUE(update_check(hooks(), "1.9.13"));
  auto install = update_install(*core, hooks());
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error(),
            "The update could not be downloaded: the package's signature does not match");
  EXPECT_EQ(read_text(program_path_), kOldProgram);
  EXPECT_EQ(restarts_, 0);
  // The shell is quieted only after the package is verified, so a refused download leaves the
  // windows alone.
  EXPECT_EQ(quieted_, 0);
  for (const json& e : progress()) EXPECT_EQ(e["stage"], "download");

  // The update went back to the slot: pressing again downloads again.
  (void)update_install(*core, hooks());
  EXPECT_EQ(requests_to("/updates/mentovo-2.0.0").size(), 2u);
}

TEST_F(UpdateTest, APackageSignedWithAnotherKeyIsNotOffered) {
  publish(kNewProgram);
  fs::path other = work_ / "other";
  fs::create_directories(other);
  run({"minisign", "-G", "-W", "-p", (other / "k.pub").string(), "-s", (other / "k.sec").string()});
  // The package stays signed with the suite's key while the updater now expects this one. The
  // mismatch is already found by the check, so nothing reaches the slot.
  config_.public_key = base64_of(read_text(other / "k.pub"));
  auto check = update_check(hooks(), "1.9.13");
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error(), "The update was refused: the package was signed with another key.");
  EXPECT_FALSE(slot_->take().has_value());
}

// The description is not signed; the version in the signature's trusted
// comment is, and only a package signed as the offered, newer version goes.
TEST_F(UpdateTest, OnlyAPackageSignedAsTheOfferedNewerVersionIsOffered) {
  struct Case {
    const char* described;
    std::optional<std::string> signed_as;
    const char* refusal;  // none: offered, or no update when not newer
    bool offered;
  };
  // A version signed differently from the described one is refused with an error, even if it
  // equals the running 1.9.13. In the last row both agree on 1.9.0, which is older, so the answer
  // is simply that no update is available.
  for (const Case& c : std::vector<Case>{
           {"2.0.0", "2.0.0", nullptr, true},
           {"2.0.0", "1.9.0", "the package is signed as version 1.9.0, not 2.0.0", false},
           {"2.0.0", "1.9.13", "the package is signed as version 1.9.13, not 2.0.0", false},
           {"2.0.0", std::nullopt, "the package's signature does not say its version", false},
           {"1.9.0", "1.9.0", nullptr, false},
       }) {
    publish(kNewProgram, {{"version", c.described}}, false, c.signed_as);
    auto check = update_check(hooks(), "1.9.13");
    if (c.refusal) {
      ASSERT_FALSE(check) << c.described;
      EXPECT_EQ(check.error(), std::string("The update was refused: ") + c.refusal + ".");
    } else {
      ASSERT_TRUE(check) << check.error();
      EXPECT_EQ((*check)["available"], c.offered) << c.described;
    }
    // This also empties the slot for the next row; an offer left from the first row would
    // otherwise be counted in the second.
    EXPECT_EQ(slot_->take().has_value(), c.offered) << c.described;
  }
}

TEST_F(UpdateTest, TheDownloadRefusesAPackageSignedAsAnOlderVersion) {
  publish(kNewProgram, json::object(), false, "1.9.0");
  json doc = json::parse(read_text(updates_ / "update.json"));
  // The offer is built by hand and skips update_check, which shows that download compares the
  // signed version by itself and does not rely on the earlier check.
  UpdateOffer offer;
  offer.version = "2.0.0";
  offer.url = doc["platforms"]["linux-x86_64"]["url"].get<std::string>();
  offer.signature = doc["platforms"]["linux-x86_64"]["signature"].get<std::string>();
  auto updater = Updater::create(config_, core->server->http(), program_file_at(program_path_));
  ASSERT_TRUE(updater) << updater.error();
  auto package = (*updater)->download(offer, nullptr);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error(), "the package is signed as version 1.9.0, not 2.0.0");
}

// Installed for the whole system: no offer at all, so no required update
// holds the panel, and the reply says who updates it.
TEST_F(UpdateTest, AProgramInAFolderThatIsNotTheUsersIsNotOffered) {
  publish(kNewProgram, {{"mustUpdate", true}});
  fs::permissions(work_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  // Root writes everywhere; a folder of another owner is still not its own.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(work_.c_str(), 65534, 65534), 0);
  }
  auto reply = update_check(hooks(), "1.9.13");
  // Access is restored before the first assertion on the reply, so a failure there does not leave
  // a folder that cannot be cleaned up.
  fs::permissions(work_, fs::perms::owner_all);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(work_.c_str(), 0, 0), 0);
  }
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply,
            (json{{"available", false}, {"current", "1.9.13"}, {"source", kUpdatesBySystem}}));
  EXPECT_TRUE(requests_to("/update/linux/x86_64/1.9.13").empty());
  // The folder is writable again by now, so this error shows that the check left the slot empty,
  // not that the install met a read-only folder.
  auto install = update_install(*core, hooks());
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error(), kUpdateNoneWaiting);
  EXPECT_EQ(read_text(program_path_), kOldProgram);
}

TEST_F(UpdateTest, ABuildWithoutAnUpdateKeySaysWhereItsUpdatesComeFrom) {
  publish(kNewProgram);
  // Without a key no signature could be verified. The check answers without asking the server and
  // names the source instead of reporting an error.
  config_.public_key.clear();
  auto reply = update_check(hooks(), "1.9.13");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply,
            (json{{"available", false}, {"current", "1.9.13"}, {"source", kUpdatesNotSetUp}}));
  EXPECT_TRUE(requests_to("/update/linux/x86_64/1.9.13").empty());
}

TEST_F(UpdateTest, InstallReportsProgressReplacesTheProgramAndRestarts) {
  // Large enough to arrive in several chunks of a declared size.
  std::string package = std::string(kNewProgram) + "# " + std::string(300'000, 'x') + "\n";
  // The added text is a shell comment, so the larger script still runs and prints 2.0.0.
  publish(package);
  ASSERT_TRUE(update_check(hooks(), "1.9.13"));
  auto install = update_install(*core, hooks());
  ASSERT_FALSE(install);  // only a failed restart comes back

  std::vector<json> events = progress();
  ASSERT_GE(events.size(), 2u);
  const json& first = events.front();
  EXPECT_EQ(first["stage"], "download");
  EXPECT_EQ(first["total"], package.size());
  // Whole-number division rounds down. The package has 37 + 2 + 300000 + 1 = 300040 bytes, so a
  // first chunk of 16000 bytes would give 1600000 / 300040 = 5.
  EXPECT_EQ(first["pct"], first["got"].get<std::uint64_t>() * 100 / package.size());
  // The last event belongs to the install stage, so the final download event is the one before it.
  // The size check above keeps this index valid.
  const json& last_download = events[events.size() - 2];
  EXPECT_EQ(last_download["got"], package.size());
  EXPECT_EQ(last_download["pct"], 100);
  EXPECT_EQ(events.back(), (json{{"type", "update_progress"}, {"stage", "install"}, {"pct", 100}}));
  // The loop stops before the install event, whose 100 rightly repeats the percentage of the last
  // download event.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_NE(events[i]["pct"], events[i - 1]["pct"]) << "no percentage is sent twice";
  }

  EXPECT_EQ(quieted_, 1);
  EXPECT_EQ(restarts_, 1);
  // The whiteboard's board is on disk before its window goes.
  EXPECT_EQ(steps_, "save quiet restart ");
  EXPECT_EQ(run({program_path_.string()}), "2.0.0\n");
  EXPECT_EQ(fs::status(program_path_).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

TEST_F(UpdateTest, AFailedInstallIsReportedAndTheOldProgramRestarts) {
  publish(kNewProgram);
  ASSERT_TRUE(update_check(hooks(), "1.9.13"));
  // A folder where the program should be: nothing can be renamed over it.
  program_path_ = work_ / "a-folder";
  fs::create_directories(program_path_);
  (void)update_install(*core, hooks());
  // The restart comes even though the install failed; the failure itself is told through the error
  // report checked below.
  EXPECT_EQ(restarts_, 1);
  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["app"], "update_install");
  EXPECT_EQ(sent[0]["kind"], "error");
}

TEST_F(UpdateTest, NoInstallWhileTheAgentRunsAndTheUpdateWaits) {
  publish(kNewProgram);
  ASSERT_TRUE(update_check(hooks(), "1.9.13"));
  core->agent_running = true;
  auto refused = update_install(*core, hooks());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kUpdateAgentBusy);
  // The refusal comes before any download, and the offer stays in the slot: the second install
  // below works without a new check.
  EXPECT_TRUE(requests_to("/updates/mentovo-2.0.0").empty());

  core->agent_running = false;
  (void)update_install(*core, hooks());
  EXPECT_EQ(restarts_, 1);
}

TEST_F(UpdateTest, AnAgentThatStartsDuringTheDownloadStopsTheInstall) {
  publish(kNewProgram);
  ASSERT_TRUE(update_check(hooks(), "1.9.13"));
  UpdateHooks h = hooks();
  h.updater = [this] {
    // The flag is still false when update_install is called and turns true when it asks for the
    // updater. The refusal therefore has to come from a look at the flag made after that point.
    core->agent_running = true;  // starts while the package downloads
    return Updater::create(config_, core->server->http(), program_file_at(program_path_));
  };
  auto refused = update_install(*core, h);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kUpdateAgentBusy);
  EXPECT_EQ(read_text(program_path_), kOldProgram);
  // The offer is back in the slot, so the user can install it once the agent is done.
  EXPECT_TRUE(slot_->take().has_value());
}

TEST_F(UpdateTest, APackageOnAnotherHostIsNotFetched) {
  publish(kNewProgram);
  json doc = json::parse(read_text(updates_ / "update.json"));
  // The signature covers the package and not its address, so the check still offers the update.
  // The host is compared when the download starts.
  doc["platforms"]["linux-x86_64"]["url"] = "https://elsewhere.test/mentovo-2.0.0";
  write_text(updates_ / "update.json", doc.dump());
  ASSERT_TRUE(update_check(hooks(), "1.9.13"));
  auto install = update_install(*core, hooks());
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error(),
            "The update could not be downloaded: the package is not on the update server");
}

class ProgressTest : public StandinCoreTest {};

TEST_F(ProgressTest, OneByteChunksOfTwoHundredSendEachPercentageOnce) {
  DownloadProgress progress(*core);
  // The percentage is got * 100 / 200 rounded down, and an event goes out only when it changes.
  // Byte 1 gives 0, byte 2 gives 1, byte 3 gives 1 again and is skipped, byte 4 gives 2. The
  // values 0 to 100 make 101 events.
  for (int i = 0; i < 200; ++i) progress.chunk(1, 200);
  std::vector<json> sent = desktop.events->qev();
  ASSERT_EQ(sent.size(), 101u);
  EXPECT_EQ(sent[0], (json{{"type", "update_progress"},
                           {"stage", "download"},
                           {"got", 1},
                           {"total", 200},
                           {"pct", 0}}));
  EXPECT_EQ(sent[1]["got"], 2);
  EXPECT_EQ(sent[1]["pct"], 1);
  EXPECT_EQ(sent[2]["got"], 4);
  EXPECT_EQ(sent[100]["got"], 200);
  EXPECT_EQ(sent[100]["pct"], 100);
}

TEST_F(ProgressTest, ADownloadWithoutASizeSendsOneEvent) {
  DownloadProgress progress(*core);
  // With no total the percentage stays at -1, so the first chunk sends an event and the other four
  // count as repeats. The event keeps got at 10 although 50 bytes arrive in the end.
  for (int i = 0; i < 5; ++i) progress.chunk(10, std::nullopt);
  std::vector<json> sent = desktop.events->qev();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (json{{"type", "update_progress"},
                           {"stage", "download"},
                           {"got", 10},
                           {"total", nullptr},
                           {"pct", -1}}));
}

}  // namespace
}  // namespace mentovo
