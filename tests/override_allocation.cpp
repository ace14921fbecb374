// The averaging driver when the free store runs dry: this executable
// replaces the non-throwing array allocation, which the driver's work
// arrays come from, with one that can be told to fail on its n-th call.
// Under the sanitizers a work array not released on the way out shows as
// a leak.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "tests/harness.hpp"
#include "zunvek_elem.h"

namespace {
int calls_until_failure = 0;  // 0 = never fail
int calls_seen = 0;
}  // namespace

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  ++calls_seen;
  if (calls_until_failure != 0 && --calls_until_failure == 0) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

const double kCross[15] = {0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0};

TEST(DriverAllocation, EveryWorkArrayComesFromTheFreeStore) {
  int npt = 5;
  double cout[72];
  calls_seen = 0;
  EXPECT_EQ(ebcstd(&npt, kCross, cout), 0);
  EXPECT_EQ(calls_seen, 8);
}

TEST(DriverAllocation, AnyWorkArrayMissingLeavesTheResultUntouched) {
  for (int failing = 1; failing <= 8; ++failing) {
    int npt = 5;
    zunvek::testing::DoubleCanary cout(72);
    calls_until_failure = failing;
    const int status = ebcstd(&npt, kCross, cout.data());
    calls_until_failure = 0;
    EXPECT_EQ(status, 1) << "allocation " << failing;
    EXPECT_TRUE(cout.all_untouched()) << "allocation " << failing;
  }
}

}  // namespace
