#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "../support/deep_json.hpp"
#include "../support/run_command.hpp"
#include "../support/standin_core.hpp"
#include "ai/server_call.hpp"
#include "ai/server_client.hpp"
#include "input/phone_link.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class PhoneLinkTest : public StandinCoreTest {
 protected:
  CommandTable table = make_command_table();
  std::shared_ptr<Services> services = std::make_shared<Services>();

  Result<json> run(const std::string& name, json args) {
    return run_command(table, core, services, name, std::move(args));
  }
  Result<json> rtc(json body) { return run("phone_rtc", {{"body", std::move(body)}}); }
  void answer(const char* path, json reply) {
    script(json::array({{{"path", path}, {"reply", std::move(reply)}}}));
  }
};

TEST_F(PhoneLinkTest, PairingReturnsTheCodeWithTheUrlOfTheConfiguredServer) {
  answer("/phone/pair",
         {{"json", {{"code", "123456"}, {"minutes", 5}, {"url", "https://evil.example/"}}}});
  auto pair = run("phone_pair", json::object());
  ASSERT_TRUE(pair) << pair.error();
  EXPECT_EQ(*pair,
            (json{{"code", "123456"}, {"minutes", 5}, {"url", server_->base_url() + "/phone"}}));
  auto sent = requests_to("/phone/pair");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"], (json{{"action", "create"}}));
  EXPECT_EQ(sent[0]["headers"]["x-api-key"], "***");

  answer("/phone/pair", {{"json", {{"other", 1}}}});
  auto bare = run("phone_pair", json::object());
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_TRUE((*bare)["code"].is_null());
  EXPECT_TRUE((*bare)["minutes"].is_null());
}

// The server keeps the trusted phones: a desktop without a keyring pairs.
TEST_F(PhoneLinkTest, PairingNeedsNoKeyring) {
  desktop.secrets->available = false;
  answer("/phone/pair", {{"json", {{"code", "123456"}, {"minutes", 5}}}});
  auto pair = run("phone_pair", json::object());
  ASSERT_TRUE(pair) << pair.error();
  EXPECT_EQ((*pair)["code"], "123456");
}

TEST_F(PhoneLinkTest, RefusalsGiveTheServersTextElseTheFixedOne) {
  struct Case {
    json reply;
    const char* pair;
    const char* rtc;
  };
  const Case cases[] = {
      {{{"status", 404}, {"body", "<html>not here</html>"}},
       "Pairing is not available yet.",
       "The phone camera link isn't available yet."},
      {{{"status", 403}, {"json", {{"error", "Too many codes."}}}},
       "Too many codes.",
       "Too many codes."},
      {{{"status", 500}, {"json", {{"error", {{"message", "x"}}}}}},
       "Pairing is not available yet.",
       "The phone camera link isn't available yet."},
  };
  for (const auto& c : cases) {
    answer("/phone/*", c.reply);
    auto pair = run("phone_pair", json::object());
    ASSERT_FALSE(pair);
    EXPECT_EQ(pair.error(), c.pair) << c.reply;
    auto sig = rtc({{"action", "poll"}, {"id", "s1"}});
    ASSERT_FALSE(sig);
    EXPECT_EQ(sig.error(), c.rtc) << c.reply;
  }
}

TEST_F(PhoneLinkTest, OnlyKnownActionsReachTheServerAndTheBodyGoesUnchanged) {
  for (const json& body : {json{{"kind", "remote"}}, json{{"action", 3}}, json{{"action", "claim"}},
                           json{{"action", "Poll"}}, json("poll"), json(nullptr)}) {
    auto r = rtc(body);
    ASSERT_FALSE(r) << body;
    EXPECT_EQ(r.error(), "Unknown action.") << body;
  }
  EXPECT_TRUE(requests().empty());

  answer("/phone/rtc", {{"json", {{"answer", "v=0"}, {"extra", true}}}});
  json body = {{"action", "poll"}, {"id", "s9"}, {"kind", "remote"}, {"note", "ü"}};
  auto r = rtc(body);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (json{{"answer", "v=0"}, {"extra", true}}));
  EXPECT_EQ(last_request()["body"], body);
  EXPECT_EQ(last_request()["headers"]["x-api-key"], "***");

  answer("/phone/rtc", {{"body", "not json"}});
  auto plain = rtc({{"action", "clear"}});
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, json::object());
}

TEST_F(PhoneLinkTest, ASignallingCallThatOutlastsItsTimeLimitCannotReachTheServer) {
  answer("/phone/rtc", {{"delay_ms", 1500}, {"json", json::object()}});
  auto r = phone_rtc(*core->server, {{"action", "want"}}, std::chrono::milliseconds(300));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Can't reach Mentovo's server (", 0), 0u) << r.error();
}

// The stand-in's own store: a phone paired by code offers itself, the desktop
// offers, the phone answers and the desktop's poll picks the answer up.
TEST_F(PhoneLinkTest, ARemoteSessionThroughTheStandinStore) {
  ServerCall phone_call;  // the phone page talks to the same path
  auto phone = [&](json body) {
    phone_call.path = "/phone/rtc";
    phone_call.json_body = body.dump();
    auto reply = call_server(*client_, phone_call);
    EXPECT_TRUE(reply);
    return reply ? json::parse(reply->body) : json();
  };

  auto none = rtc({{"action", "want"}, {"kind", "remote"}});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, (json{{"devices", false}, {"want", false}}));

  auto pair = run("phone_pair", json::object());
  ASSERT_TRUE(pair) << pair.error();
  EXPECT_EQ(phone({{"action", "fetch"}, {"device", "p0"}})["error"], "This phone is not paired.");
  std::string device =
      phone({{"action", "claim"}, {"code", (*pair)["code"]}, {"name", "Pixel"}})["device"];
  EXPECT_EQ(phone({{"action", "claim"}, {"code", (*pair)["code"]}})["error"],
            "That code is not valid.");
  phone({{"action", "open"}, {"device", device}, {"kind", "remote"}});

  auto want = rtc({{"action", "want"}, {"kind", "remote"}});
  ASSERT_TRUE(want);
  EXPECT_EQ(*want, (json{{"devices", true}, {"want", true}}));
  auto offer = rtc({{"action", "offer"}, {"sdp", "desktop-sdp"}, {"kind", "remote"}});
  ASSERT_TRUE(offer);
  std::string id = (*offer)["id"];
  auto early = rtc({{"action", "poll"}, {"id", id}, {"kind", "remote"}});
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->contains("answer"));

  json fetched = phone({{"action", "fetch"}, {"device", device}, {"kind", "remote"}});
  EXPECT_EQ(fetched, (json{{"id", id}, {"sdp", "desktop-sdp"}}));
  phone({{"action", "answer"}, {"device", device}, {"id", id}, {"sdp", "phone-sdp"}});
  auto polled = rtc({{"action", "poll"}, {"id", id}, {"kind", "remote"}});
  ASSERT_TRUE(polled);
  EXPECT_EQ((*polled)["answer"], "phone-sdp");

  auto devices = rtc({{"action", "devices"}});
  ASSERT_TRUE(devices);
  ASSERT_EQ((*devices)["devices"].size(), 1u);
  EXPECT_EQ((*devices)["devices"][0]["name"], "Pixel");
  ASSERT_TRUE(rtc({{"action", "clear"}, {"kind", "remote"}}));
  EXPECT_EQ(phone({{"action", "fetch"}, {"device", device}, {"kind", "remote"}}), json::object());
  ASSERT_TRUE(rtc({{"action", "forget"}, {"id", device}}));
  EXPECT_EQ((*rtc({{"action", "devices"}}))["devices"], json::array());
}

TEST_F(PhoneLinkTest, ADeeplyNestedReplyCountsAsNoJson) {
  const std::string deep = testing::nested_arrays();
  const struct {
    const char* name;
    const char* path;
    json reply;
    std::function<Result<json>()> call;
    bool ok;
    std::string error;
  } cases[] = {
      {"pair",
       "/phone/pair",
       {{"body", R"({"code":)" + deep + "}"}},
       [&] { return run("phone_pair", json::object()); },
       true,
       ""},
      {"pair refused",
       "/phone/pair",
       {{"status", 403}, {"body", R"({"x":)" + deep + "}"}},
       [&] { return run("phone_pair", json::object()); },
       false,
       "Pairing is not available yet."},
      {"signalling",
       "/phone/rtc",
       {{"body", R"({"offer":)" + deep + "}"}},
       [&] {
         return rtc({{"action", "poll"}});
       },
       true,
       ""},
  };
  for (const auto& c : cases) {
    answer(c.path, c.reply);
    auto got = c.call();
    ASSERT_EQ(bool(got), c.ok) << c.name << ": " << (got ? got->dump() : got.error());
    if (!c.ok) {
      EXPECT_EQ(got.error(), c.error) << c.name;
    } else if (c.path == std::string("/phone/pair")) {
      EXPECT_TRUE((*got)["code"].is_null()) << c.name;
    } else {
      EXPECT_EQ(*got, json::object()) << c.name;
    }
  }
}

}  // namespace
}  // namespace mentovo
