/*
 * Runs one server for a whole suite and gives each test a new client and clock. The server, its
 * directory and the runtime are static, so SetUp empties the script and the recorded requests to
 * keep tests apart. A test calls script() first, then uses client_, then reads requests().
 */
#pragma once
// A stand-in server on 127.0.0.1 over TLS for one test suite, and a client
// that trusts its CA through SSL_CERT_FILE.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "ai/server_client.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/thread_pool.hpp"
#include "standin_server.hpp"

namespace mentovo::testing {

class StandinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The random number keeps test processes running at the same time out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("mentovo-standin-test-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(dir_);
    server_ = standin::Server::start({0, dir_, std::nullopt});
    setenv("SSL_CERT_FILE", server_->ca_path().c_str(), 1);
    runtime_ = std::make_shared<Runtime>();
  }

  static void TearDownTestSuite() {
    // Tasks still running may be using the server, so they finish before it goes.
    runtime_->tasks.wait_idle();
    server_.reset();
    std::filesystem::remove_all(dir_);
  }

  void SetUp() override {
    server_->set_script(nlohmann::json::array());
    server_->clear_requests();
    clock_ = std::make_shared<fake::FakeClock>();
    client_ = ServerClient::build(server_->base_url() + "/", "test-key-123", runtime_, clock_);
  }

  void script(const nlohmann::json& rules) { server_->set_script(rules); }
  std::vector<nlohmann::json> requests() const { return server_->requests(); }
  // Gives a null JSON value when nothing was sent, since back() on an empty vector is undefined.
  nlohmann::json last_request() const {
    auto all = requests();
    return all.empty() ? nlohmann::json() : all.back();
  }

  static inline std::filesystem::path dir_;
  static inline std::unique_ptr<standin::Server> server_;
  static inline std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<fake::FakeClock> clock_;
  std::shared_ptr<ServerClient> client_;
};

}  // namespace mentovo::testing
