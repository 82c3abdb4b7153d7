/*
 * Finds, downloads and installs new versions of the program. A check fetches the description from
 * the endpoint and offers its version only when the signature's trusted comment names the same one
 * and it is newer than the running one. A download then takes the package from the endpoint's own
 * origin and verifies it whole in memory before handing it out. Install does not verify again, so
 * it must be given the bytes that download returned. Check and download both begin with
 * updated_elsewhere, which also ensures that key_ is set before they use it.
 */
#include "lib/update/updater.hpp"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "ai/http_client.hpp"
#include "ai/server_call.hpp"
#include "core/version.hpp"
#include "platform/program_file.hpp"
#include "util/bounded_json.hpp"
#include "util/percent_encode.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Packages are one program file; anything far larger is not ours.
constexpr std::size_t kPackageLimit = 512u << 20;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a value that itself contains the placeholder is
  // not expanded again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

struct Version {
  std::vector<unsigned long> parts;
  bool pre_release = false;
};

// Splits a version into its numbers and a pre-release mark: "v1.2-rc.1" gives 1, 2, 0 with the
// mark set. The text after the first '-' or '+' is not kept.
std::optional<Version> parse_version(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  std::string_view core = text.substr(0, text.find_first_of("-+"));
  Version v;
  // Only a '-' right after the numbers marks a pre-release; in "1.0.0+a-b" the '+' comes first, so
  // that is a release.
  v.pre_release = text.size() > core.size() && text[core.size()] == '-';
  while (true) {
    std::size_t dot = core.find('.');
    std::string_view part = core.substr(0, dot);
    unsigned long n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // The part must be digits to its end. An empty part as in "1..2", a letter or a number too
    // large for the type makes the whole version invalid.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    v.parts.push_back(n);
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  // Padding with zeros to three parts makes "1.2" equal to "1.2.0"; longer versions keep all their
  // parts.
  v.parts.resize(std::max<std::size_t>(v.parts.size(), 3), 0);
  return v;
}

std::string text_at(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// The package's address and signature: this platform's entry, else the
// top-level pair of a description that serves one platform.
bool pick_package(const json& doc, const UpdaterConfig& config, UpdateOffer& offer) {
  auto platforms = doc.find("platforms");
  if (platforms != doc.end() && platforms->is_object()) {
    for (const std::string& key : {config.target + "-" + config.arch, config.target}) {
      auto entry = platforms->find(key);
      if (entry == platforms->end() || !entry->is_object()) continue;
      offer.url = text_at(*entry, "url");
      offer.signature = text_at(*entry, "signature");
      // An entry that lacks either half is passed over. The next try overwrites both fields, so
      // address and signature always come from the same place.
      if (!offer.url.empty() && !offer.signature.empty()) return true;
    }
  }
  offer.url = text_at(doc, "url");
  offer.signature = text_at(doc, "signature");
  return !offer.url.empty() && !offer.signature.empty();
}

// Collects the package in memory and reports each piece. It keeps only a reference to the
// callback, which must therefore outlive the sink.
class ChunkSink final : public HttpBodySink {
 public:
  explicit ChunkSink(const Updater::OnChunk& on_chunk) : on_chunk_(on_chunk) {}
  void on_head(long status, const std::string&) override { status_ = status; }
  bool on_data(std::string_view bytes) override {
    if (status_ != 200) return true;  // an error body is not the package
    // Tested before the append, so the body never grows past the limit.
    if (body.size() + bytes.size() > kPackageLimit) {
      why = "the package is too large";
      return false;
    }
    body.append(bytes);
    if (on_chunk_) on_chunk_(bytes.size(), declared_length);
    return true;
  }
  std::string body;

 private:
  const Updater::OnChunk& on_chunk_;
  long status_ = 0;
};

// "https://host:port" of an address; empty when it has no scheme.
std::string origin_of(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return "";
  std::size_t end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}

// The version a trusted comment carries as a "version:" word.
std::optional<std::string> signed_version(std::string_view comment) {
  constexpr std::string_view kField = "version:";
  while (!comment.empty()) {
    std::size_t end = comment.find_first_of(" \t");
    std::string_view word = comment.substr(0, end);
    // The first word with something after the colon wins: "file:x version:1.2.0" gives "1.2.0". A
    // bare "version:" is passed over, as are the empty words between double blanks.
    if (word.starts_with(kField) && word.size() > kField.size())
      return std::string(word.substr(kField.size()));
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// The description is not signed: only the version in the signature's
// trusted comment says what the package is, so an older signed package
// cannot be offered as a new one.
Status signed_version_fits(std::string_view comment, const UpdateOffer& offer,
                           std::string_view current) {
  std::optional<std::string> version = signed_version(comment);
  if (!version) return fail("the package's signature does not say its version");
  // Compared as text and not as parsed versions, so "1.2" does not fit an offer of "1.2.0".
  if (*version != offer.version) {
    return fail("the package is signed as version " + *version + ", not " + offer.version);
  }
  if (!version_newer(*version, current)) {
    return fail("the package's version " + *version + " is not newer than " + std::string(current));
  }
  return ok_status();
}

}  // namespace

UpdaterConfig builtin_updater_config() {
  UpdaterConfig config;
  // The path makes this endpoint non-empty whatever the base is, so with this configuration the
  // public key alone decides whether updates are set up.
  config.endpoint =
      std::string(MENTOVO_UPDATE_BASE) + "/update/{{target}}/{{arch}}/{{current_version}}";
  config.public_key = MENTOVO_UPDATE_PUBKEY;
  config.current_version = kVersion;
  return config;
}

bool must_update(const UpdateOffer& offer) {
  json doc = parse_outside_json(offer.raw);
  if (!doc.is_object()) return false;
  auto it = doc.find("mustUpdate");
  return it != doc.end() && it->is_boolean() && it->get<bool>();
}

bool version_newer(std::string_view offered, std::string_view current) {
  std::optional<Version> a = parse_version(offered);
  std::optional<Version> b = parse_version(current);
  if (!a || !b) return false;
  // Vectors compare part by part from the left, so the first number that differs decides.
  if (a->parts != b->parts) return a->parts > b->parts;
  // With equal numbers only a release over a pre-release counts as newer. Two pre-releases of one
  // version tie: "1.2.0-rc.2" is not newer than "1.2.0-rc.1".
  return !a->pre_release && b->pre_release;
}

std::string update_endpoint_url(const UpdaterConfig& config) {
  std::string url = config.endpoint;
  replace_all(url, "{{target}}", config.target);
  replace_all(url, "{{arch}}", config.arch);
  replace_all(url, "{{current_version}}", percent_encode(config.current_version));
  return url;
}

Result<std::optional<UpdateOffer>> read_update_offer(std::string body,
                                                     const UpdaterConfig& config) {
  json doc = parse_outside_json(body);
  if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_string()) {
    return fail("Could not fetch a valid release JSON from the remote");
  }
  UpdateOffer offer;
  offer.version = doc["version"].get<std::string>();
  // Tested on its own because version_newer also answers false for a version it cannot parse, and
  // a broken description would then look like no update.
  if (!parse_version(offer.version))
    return fail("The update's version is not valid: " + offer.version);
  if (!version_newer(offer.version, config.current_version)) return std::optional<UpdateOffer>();
  if (auto notes = doc.find("notes"); notes != doc.end() && notes->is_string()) {
    offer.notes = notes->get<std::string>();
  }
  if (!pick_package(doc, config, offer)) {
    return fail("The update has no package for " + config.target + "-" + config.arch + ".");
  }
  // The body is moved last, after the parsing and the checks. must_update later reads its flag
  // from this raw text.
  offer.raw = std::move(body);
  return std::optional<UpdateOffer>(std::move(offer));
}

Result<std::shared_ptr<Updater>> Updater::create(UpdaterConfig config, HttpClient& http,
                                                 std::shared_ptr<ProgramFile> program) {
  // Stays empty without an endpoint or key, and creation still succeeds; updated_elsewhere then
  // reports that updates are not set up.
  std::optional<MinisignKey> key;
  if (!config.endpoint.empty() && !config.public_key.empty()) {
    MENTOVO_TRY(read, read_minisign_key(config.public_key));
    key = *read;
  }
  return std::shared_ptr<Updater>(new Updater(std::move(config), key, http, std::move(program)));
}

Updater::Updater(UpdaterConfig config, std::optional<MinisignKey> key, HttpClient& http,
                 std::shared_ptr<ProgramFile> program)
    : config_(std::move(config)), key_(key), http_(http), program_(std::move(program)) {}

std::optional<std::string> Updater::updated_elsewhere() const {
  if (!key_) return std::string(kUpdatesNotSetUp);
  // Without a program file this test is skipped, so check and download can still run and install
  // is the one to refuse.
  if (program_ && !program_->replaceable()) return std::string(kUpdatesBySystem);
  return std::nullopt;
}

Result<std::optional<UpdateOffer>> Updater::check() {
  if (auto elsewhere = updated_elsewhere()) return fail(*elsewhere);
  HttpRequest request;
  request.url = update_endpoint_url(config_);
  request.headers.push_back("Accept: application/json");
  request.timeout = config_.check_timeout;
  BufferSink sink;
  HttpOutcome outcome = http_.perform(request, sink);
  if (outcome.kind != HttpOutcome::kComplete) {
    return fail("Could not reach the update server: " + outcome.error);
  }
  // Status 204 is the server's plain answer for no update, so it is not an error and has no body
  // to read.
  if (outcome.status == 204) return std::optional<UpdateOffer>();
  if (outcome.status != 200) {
    return fail("Could not fetch a valid release JSON from the remote (status " +
                std::to_string(outcome.status) + ")");
  }
  MENTOVO_TRY(found, read_update_offer(std::move(sink.reply.body), config_));
  // With no offer there is no signature to check, and the dereference below needs one.
  if (!*found) return found;
  // Checked before offering, so that a refused package is never offered.
  const UpdateOffer& offer = **found;
  // The trusted comment can be checked without the package, so a wrong key or version is refused
  // before a large download. The package bytes themselves are checked in download.
  Result<std::string> comment = minisign_trusted_comment(*key_, offer.signature);
  Status fits = comment ? signed_version_fits(*comment, offer, config_.current_version)
                        : Status(fail(comment.error()));
  if (!fits) return fail("The update was refused: " + fits.error() + ".");
  return found;
}

Result<std::string> Updater::download(const UpdateOffer& offer, const OnChunk& on_chunk) {
  if (auto elsewhere = updated_elsewhere()) return fail(*elsewhere);
  // Packages come only from the update server itself.
  if (origin_of(offer.url).empty() || origin_of(offer.url) != origin_of(config_.endpoint)) {
    return fail("the package is not on the update server");
  }
  HttpRequest request;
  request.url = offer.url;
  request.headers.push_back("Accept: application/octet-stream");
  request.timeout = config_.download_timeout;
  ChunkSink sink(on_chunk);
  HttpOutcome outcome = http_.perform(request, sink);
  if (outcome.kind != HttpOutcome::kComplete) return fail(outcome.error);
  // The sink drops the body of any other status, so without this test an error reply would reach
  // the signature check as an empty package.
  if (outcome.status != 200) {
    return fail("Download request failed with status: " + std::to_string(outcome.status));
  }
  // Exactly these bytes are checked and exactly these are installed.
  MENTOVO_TRY(comment, verify_minisign(*key_, offer.signature, sink.body));
  // Repeated here because this comment comes from a signature now proven over the downloaded
  // bytes, which ties the version to the package itself.
  MENTOVO_TRY_STATUS(signed_version_fits(*comment, offer, config_.current_version));
  // The move is spelled out because a member of a local is not moved on return by itself, and a
  // copy could double up to 512 MiB.
  return std::move(sink.body);
}

Status Updater::install(std::string_view package) {
  if (!program_) return fail("The program's own file could not be found.");
  return program_->replace(package);
}

}  // namespace mentovo
