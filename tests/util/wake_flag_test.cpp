#include "util/wake_flag.hpp"

#include <gtest/gtest.h>

namespace mentovo {
namespace {

TEST(WakeFlag, ARaiseEndsThePendingSleepAndIsTakenOnce) {
  WakeFlag flag;
  std::stop_source sleep = flag.sleeper();
  EXPECT_FALSE(sleep.stop_requested());
  flag.raise();
  EXPECT_TRUE(sleep.stop_requested());
  EXPECT_TRUE(flag.take());
  EXPECT_FALSE(flag.take());
  EXPECT_FALSE(flag.sleeper().stop_requested());
}

TEST(WakeFlag, ARaiseBeforeTheSleepEndsItAtOnce) {
  WakeFlag flag;
  flag.raise();
  EXPECT_TRUE(flag.sleeper().stop_requested());
  EXPECT_TRUE(flag.raised());
}

}  // namespace
}  // namespace mentovo
