#include "platform/run_blocking.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mentovo {
namespace {

TEST(RunBlocking, TheJobRunsOnThePoolAndItsValueComesBack) {
  ThreadPool pool("test-block", 2);
  const std::thread::id caller = std::this_thread::get_id();
  auto ran_elsewhere =
      run_blocking(pool, [caller] { return std::this_thread::get_id() != caller; });
  ASSERT_TRUE(ran_elsewhere.has_value());
  EXPECT_TRUE(*ran_elsewhere);

  auto receiver = start_blocking(pool, [] { return std::vector<int>{1, 2, 3}; });
  EXPECT_EQ(receiver.wait(), (std::vector<int>{1, 2, 3}));
}

TEST(RunBlocking, AThrowingJobNeverEscapesThePool) {
  ThreadPool pool("test-block", 1);
  // A Result job answers with the exception's message.
  auto failed = run_blocking(pool, []() -> Result<int> { throw std::runtime_error("disk gone"); });
  ASSERT_TRUE(failed.has_value());
  ASSERT_FALSE(failed->ok());
  EXPECT_EQ(failed->error(), "disk gone");
  // Any other job answers nothing, whatever it threw.
  EXPECT_FALSE(run_blocking(pool, []() -> std::string { throw std::runtime_error("x"); }));
  EXPECT_FALSE(run_blocking(pool, []() -> Result<int> { throw 7; }));
  // The pool still works afterwards.
  EXPECT_EQ(run_blocking(pool, [] { return 5; }), 5);
}

}  // namespace
}  // namespace mentovo
