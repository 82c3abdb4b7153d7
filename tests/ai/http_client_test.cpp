/*
 * Runs HttpClient::perform against the local server with a sink that can throw from either
 * callback. The sink receives the status in on_head and the body in on_data, and perform returns
 * an outcome or throws again what the sink threw. One client serves a whole test, so each call
 * also shows that the one before left it usable.
 */
#include "ai/http_client.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "standin_fixture.hpp"

namespace mentovo {
namespace {

// Throws from the callback named, to prove no exception crosses curl.
class ThrowingSink : public HttpBodySink {
 public:
  // kNever turns the sink into a plain recorder of status and body.
  enum When { kNever, kOnHead, kOnData };
  explicit ThrowingSink(When when) : when_(when) {}
  void on_head(long status, const std::string&) override {
    this->status = status;
    if (when_ == kOnHead) throw std::runtime_error("head refused");
  }
  bool on_data(std::string_view bytes) override {
    if (when_ == kOnData) throw std::runtime_error("body refused");
    body.append(bytes);
    return true;
  }
  // Stays 0 until on_head runs, which is how the trust test sees that no response head arrived.
  long status = 0;
  std::string body;

 private:
  When when_;
};

class HttpClientTest : public testing::StandinTest {};

TEST_F(HttpClientTest, AThrowingSinkStopsTheTransferAndItsExceptionComesBackAfterCurl) {
  auto client = HttpClient::create();
  ASSERT_TRUE(client);
  HttpRequest request;
  request.url = server_->base_url() + "/no-such-path";
  struct Case {
    ThrowingSink::When when;
    const char* message;
  };
  for (const auto& c :
       {Case{ThrowingSink::kOnHead, "head refused"}, Case{ThrowingSink::kOnData, "body refused"}}) {
    ThrowingSink sink(c.when);
    try {
      client->perform(request, sink);
      // Reached only when perform returns normally. It marks the test as failed but lets the next
      // row run.
      ADD_FAILURE() << c.message << " was not thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The same client again, after two transfers that were broken off by exceptions.
  ThrowingSink plain(ThrowingSink::kNever);
  auto outcome = client->perform(request, plain);
  // kComplete speaks of the transfer and not of the status, so a 404 with a body is complete.
  EXPECT_EQ(outcome.kind, HttpOutcome::kComplete) << outcome.error;
  EXPECT_EQ(plain.status, 404);
  EXPECT_FALSE(plain.body.empty());
}

// The trust store is read once and shared by every handshake: it must still
// refuse a server signed by a CA nobody trusts each time a new connection
// is made, and still accept the trusted one between.
TEST_F(HttpClientTest, EveryNewConnectionIsCheckedAgainstTheSharedTrustStore) {
  const auto other_dir = dir_ / "other";
  auto stranger = standin::Server::start({0, other_dir, std::nullopt});
  ASSERT_TRUE(stranger);
  auto client = HttpClient::create();
  ASSERT_TRUE(client);
  struct Case {
    std::string url;
    bool trusted;
  };
  // The two servers alternate, so neither an accepted nor a refused handshake may decide the next
  // one.
  const Case cases[] = {{server_->base_url() + "/health", true},
                        {stranger->base_url() + "/health", false},
                        {server_->base_url() + "/health", true},
                        {stranger->base_url() + "/health", false}};
  for (const Case& c : cases) {
    HttpRequest request;
    request.url = c.url;
    ThrowingSink sink(ThrowingSink::kNever);
    auto outcome = client->perform(request, sink);
    if (c.trusted) {
      EXPECT_EQ(outcome.kind, HttpOutcome::kComplete) << c.url << ": " << outcome.error;
    } else {
      // The refusal comes during the handshake, before any response head.
      EXPECT_EQ(outcome.kind, HttpOutcome::kNoHead) << c.url;
      EXPECT_EQ(sink.status, 0) << c.url;
    }
  }
}

}  // namespace
}  // namespace mentovo
