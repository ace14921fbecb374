// A host kernel sees the wedges move their tables and zero their results
// with the routines and counts they promise: the face table as 8-byte words
// (e_dcopy, 10 or 20), the flags through e_izero (ncol) or e_icopy (15), and
// the zeroing for a face or an edge through e_dzero over ldres x ncol, once
// more inside the linear wedge when the quadratic one hands option 7 on.
#include <gtest/gtest.h>

#include "tests/recording_kernel.hpp"

namespace {

using zunvek::testing::kernel_calls_of;

TEST(HostKernel, WedgesMoveTheirTablesAsPromised) {
  using V = zunvek::testing::KernelCalls;
  EXPECT_EQ(kernel_calls_of(ebwe6, EBOPT_FACES, 0, 6, 2), (V{{"e_dcopy", 10}}));
  EXPECT_EQ(kernel_calls_of(ebwe15, EBOPT_FACES, 0, 15, 2), (V{{"e_dcopy", 20}}));
  EXPECT_EQ(kernel_calls_of(ebwe15, EBOPT_FACES, 0, 15, 3), V{});
  EXPECT_EQ(kernel_calls_of(ebwe6, EBOPT_FLAGS, 0, 5, 1), (V{{"e_izero", 5}}));
  EXPECT_EQ(kernel_calls_of(ebwe15, EBOPT_FLAGS, 0, 3, 1), (V{{"e_icopy", 15}}));
  EXPECT_EQ(kernel_calls_of(ebwe15, EBOPT_FLAGS, 2, 3, 4),
            (V{{"e_dzero", 12}, {"e_icopy", 15}}));
  EXPECT_EQ(kernel_calls_of(ebwe6, EBOPT_FACES, -1, 5, 2),
            (V{{"e_dzero", 10}, {"e_dcopy", 10}}));
  EXPECT_EQ(kernel_calls_of(ebwe15, EBOPT_LOWER, -4, 15, 2),
            (V{{"e_dzero", 30}, {"e_dzero", 15}}));
}

}  // namespace
