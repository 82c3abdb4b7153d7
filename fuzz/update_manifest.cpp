// An update description as the update server might send it, and the
// signature it names checked against the program's key: an offer is only
// ever newer than the running version and names a package and a signature,
// and no signature the input makes up verifies.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "lib/update/minisign.hpp"
#include "lib/update/updater.hpp"

namespace {

using namespace mentovo;

// A public key whose secret half nobody holds.
constexpr std::string_view kKey =
    "untrusted comment: minisign public key\n"
    "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3\n";

UpdaterConfig config() {
  UpdaterConfig c;
  c.current_version = "1.4.2";
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const MinisignKey key = *read_minisign_key(kKey);

  auto offer = read_update_offer(text, config());
  if (offer && *offer) {
    const UpdateOffer& o = **offer;
    FUZZ_CHECK(version_newer(o.version, config().current_version));
    FUZZ_CHECK(!o.url.empty() && !o.signature.empty());
    FUZZ_CHECK(o.raw == text);
    (void)must_update(o);
    FUZZ_CHECK(!verify_minisign(key, o.signature, "package"));
  }
  (void)version_newer(text, "1.4.2");
  (void)read_minisign_key(text);
  FUZZ_CHECK(!verify_minisign(key, text, "package"));
  FUZZ_CHECK(!minisign_trusted_comment(key, text));
  return 0;
}
