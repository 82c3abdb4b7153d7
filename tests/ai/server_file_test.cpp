// Server data files fetched for the pages: only plain paths of data types,
// never with the access key, and the server's answer passed on.

#include <gtest/gtest.h>

#include "ai/server_file.hpp"
#include "standin_fixture.hpp"

namespace mentovo {
namespace {

using testing::StandinTest;

// An empty subclass gives these tests their own suite, so StandinTest starts its server before the
// first TEST_F here and tears it down after the last.
class ServerFileTest : public StandinTest {};

TEST(ServerFileType, OnlyPlainPathsOfDataTypes) {
  // The extension is matched without regard to case, so "gear.GLB" is accepted, and a name that is
  // nothing but an extension ("models/.json") still gets its type.
  struct Case {
    const char* path;
    const char* mime;  // nullptr: refused
  } cases[] = {
      {"hands/hand_landmarker.task", "application/octet-stream"},
      {"models/index.json", "application/json"},
      {"models/gear.GLB", "model/gltf-binary"},
      {"gen/a-b_c~1/tex.png", "image/png"},
      {"music/calm.mp3", "audio/mpeg"},
      {"", nullptr},
      {"/models/index.json", nullptr},
      {"models//index.json", nullptr},
      {"models/../secret.json", nullptr},
      {"models/./index.json", nullptr},
      {"models/index.json/", nullptr},
      {"models/index.json?x=1", nullptr},
      {"models/a b.glb", nullptr},
      {"models/%2e%2e/x.glb", nullptr},
      {"pages/app.js", nullptr},
      {"pages/x.html", nullptr},
      {"pages/x.svg", nullptr},
      {"models.d/noext", nullptr},
      {"models/.json", "application/json"},
  };
  for (const auto& c : cases) {
    auto type = server_file_type(c.path);
    if (c.mime == nullptr) {
      EXPECT_FALSE(type) << c.path;
    } else {
      ASSERT_TRUE(type) << c.path;
      EXPECT_EQ(*type, c.mime) << c.path;
    }
  }
  // Each character here is allowed and the extension is known, so only the length, 605 characters,
  // can be the reason for the refusal.
  EXPECT_FALSE(server_file_type(std::string(600, 'a') + ".json"));
}

TEST_F(ServerFileTest, TheServersAnswerIsPassedOnWithoutTheKey) {
  script(nlohmann::json::array({
      {{"path", "/models/index.json"}, {"reply", {{"status", 200}, {"body", "{\"models\":{}}"}}}},
      {{"path", "/models/gone.glb"}, {"reply", {{"status", 404}, {"body", "no"}}}},
  }));
  ServerFile index = fetch_server_file(*client_, "models/index.json");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.body, "{\"models\":{}}");
  EXPECT_EQ(index.mime, "application/json");

  // The scripted 404 carries the body "no". The status is passed on, but the body is dropped.
  ServerFile gone = fetch_server_file(*client_, "models/gone.glb");
  EXPECT_EQ(gone.status, 404);
  EXPECT_TRUE(gone.body.empty());

  // This path is refused before anything is sent, which is why only two requests are counted
  // below.
  ServerFile refused = fetch_server_file(*client_, "models/../v1/messages.json");
  EXPECT_EQ(refused.status, 404);

  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& r : sent) {
    EXPECT_EQ(r.value("method", ""), "GET");
    // SetUp built the client with a key, so a missing header shows that the fetch itself leaves it
    // off.
    EXPECT_FALSE(r["headers"].contains("authorization")) << r.dump();
  }
}

}  // namespace
}  // namespace mentovo
