#pragma once
// Our own updater (Linux has no platform one): reads the update description
// from the one configured endpoint, downloads the package with a callback
// per chunk, checks its minisign signature on the bytes in memory and
// installs exactly those bytes over the program's file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/update/minisign.hpp"
#include "util/result.hpp"

namespace mentovo {

class HttpClient;
class ProgramFile;

struct UpdaterConfig {
  // The update server's base URL and "/update/{{target}}/{{arch}}/{{current_version}}".
  std::string endpoint{};
  // Base64 of a minisign public-key file.
  std::string public_key{};
  std::string current_version{};
  std::string target = "linux";
  std::string arch = "x86_64";
  std::chrono::milliseconds check_timeout{30'000};
  std::chrono::milliseconds download_timeout{900'000};
};

inline constexpr const char* kUpdatesNotSetUp =
    "Updates are not set up in this build. Newer versions come from where this one came from: "
    "a new build of its source, or the system's package manager.";
inline constexpr const char* kUpdatesBySystem =
    "Mentovo is installed for the whole system, so the system's package manager updates it.";

// The built-in configuration: the build's update base URL and signing key.
UpdaterConfig builtin_updater_config();

struct UpdateOffer {
  std::string version{};
  std::optional<std::string> notes{};
  std::string raw{};  // the update description as received
  std::string url{};
  std::string signature{};
};

// True only when the raw description is an object whose "mustUpdate" is the
// JSON value true.
bool must_update(const UpdateOffer& offer);

// Semantic-version order of the numeric parts (1.10.0 is newer than 1.9.13);
// a pre-release is older than its release. False when either does not parse.
bool version_newer(std::string_view offered, std::string_view current);

// The offer an update description (the server's reply body) makes: no value
// when it offers nothing newer, a failure when it cannot be used.
Result<std::optional<UpdateOffer>> read_update_offer(std::string body, const UpdaterConfig& config);

// The endpoint with its placeholders filled in.
std::string update_endpoint_url(const UpdaterConfig& config);

class Updater {
 public:
  // Called for every chunk received: its length and the declared total size.
  using OnChunk = std::function<void(std::size_t length, std::optional<std::uint64_t> total)>;

  // Fails when the configuration's key cannot be read. Without an endpoint
  // or a key the updater exists but updates come from elsewhere.
  static Result<std::shared_ptr<Updater>> create(UpdaterConfig config, HttpClient& http,
                                                 std::shared_ptr<ProgramFile> program);

  // Where this program's updates come from when it cannot update itself:
  // no update key in this build, or a program folder the user cannot
  // write (installed for the whole system). None: it updates itself.
  std::optional<std::string> updated_elsewhere() const;

  // No value: no newer version is published.
  Result<std::optional<UpdateOffer>> check();
  // The package, already verified against the public key, its signed
  // version the offered one and newer than the running program.
  Result<std::string> download(const UpdateOffer& offer, const OnChunk& on_chunk);
  Status install(std::string_view package);

 private:
  Updater(UpdaterConfig config, std::optional<MinisignKey> key, HttpClient& http,
          std::shared_ptr<ProgramFile> program);

  UpdaterConfig config_;
  std::optional<MinisignKey> key_;
  HttpClient& http_;
  std::shared_ptr<ProgramFile> program_;
};

}  // namespace mentovo
