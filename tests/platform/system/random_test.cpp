/*
 * Checks that SeedRandom makes Random repeat exactly, with known first values for seed 1 and every
 * value within 0 to kRandomMax.
 */
#include "platform/system/random.h"

#include <gtest/gtest.h>

TEST(Random, SameSequenceFromSameSeedInRange) {
  platform::SeedRandom(1);
  // The first values of the classic runtime generator from seed 1.
  EXPECT_EQ(platform::Random(), 41);
  EXPECT_EQ(platform::Random(), 18467);
  EXPECT_EQ(platform::Random(), 6334);
  platform::SeedRandom(12345);
  int first[100];
  for (int& v : first) v = platform::Random();
  platform::SeedRandom(12345);
  for (int v : first) {
    EXPECT_EQ(platform::Random(), v);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, platform::kRandomMax);
  }
  // Leaves seed 1 in place for whatever runs next.
  platform::SeedRandom(1);
}
