#include "platform/linux/gtk/page_scheme.hpp"

#include <gtest/gtest.h>

#include "lib/page_assets.hpp"

namespace mentovo {
namespace {

TEST(PageScheme, OnlyOurOwnPagesAreShown) {
  struct Case {
    const char* uri;
    std::optional<std::string> asset;
  };
  // The host has to match as a whole, so apple is refused although it begins with app, and the
  // slash after the host is required. Query and fragment are cut off before the name is taken.
  const Case cases[] = {
      {"mentovo://app/panel.html", "panel.html"},
      {"mentovo://app/overlay.html?x=0&y=0&s=1", "overlay.html"},
      {"mentovo://app/assets/a.js#top", "assets/a.js"},
      {"mentovo://app/", "index.html"},
      {"mentovo://app", std::nullopt},
      {"mentovo://apple/panel.html", std::nullopt},
      {"https://example.com/panel.html", std::nullopt},
      {"http://mentovo://app/panel.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,<script>1</script>", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      // The server's files are fetched there, never shown as a page.
      {"mentovo://app/server/models/index.json", std::nullopt},
      {"mentovo://app/server", "server"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asset_path_of(c.uri), c.asset) << c.uri;
    EXPECT_EQ(is_own_page(c.uri), c.asset.has_value()) << c.uri;
  }
}

// The segment has to be exactly server, so servers/x.json has no path. The bare folder gives an
// empty string, which is a result and differs from nullopt.
TEST(PageScheme, ServerFilesArePathsBelowServerOfOurOrigin) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"mentovo://app/server/hands/hand_landmarker.task", "hands/hand_landmarker.task"},
      {"mentovo://app/server/models/index.json?v=2#x", "models/index.json"},
      {"mentovo://app/server/", ""},
      {"mentovo://app/servers/x.json", std::nullopt},
      {"mentovo://app/panel.html", std::nullopt},
      {"https://example.com/server/x.json", std::nullopt},
      {"mentovo://apple/server/x.json", std::nullopt},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(server_file_path_of(uri), path) << uri;
}

TEST(PageScheme, TheEmbeddedPanelDecompressesAndUnknownPathsAreMissing) {
  AssetTable table = page_assets();
  const EmbeddedAsset* panel = find_asset(table, "panel.html");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->mime, "text/html");
  auto body = decompress(*panel);
  ASSERT_TRUE(body);
  EXPECT_NE(body->find("<title>Mentovo</title>"), std::string::npos);
  EXPECT_EQ(find_asset(table, "nothing.html"), nullptr);
  // Table names carry no leading slash, and the lookup does not strip one.
  EXPECT_EQ(find_asset(table, "/panel.html"), nullptr);

  // The size is halved in a copy, so the data no longer fits what the entry declares and
  // decompress has to report failure.
  EmbeddedAsset damaged = *panel;
  damaged.size /= 2;
  EXPECT_FALSE(decompress(damaged));
}

}  // namespace
}  // namespace mentovo
