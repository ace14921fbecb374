// A host kernel sees the tetrahedra move their tables with the routines and
// counts it was promised: the face table as 8-byte words (e_dcopy, which a
// host keeps bit-exact), the flags through e_izero or e_icopy, and the
// zeroing for a face or an edge through e_dzero over ldres x ncol.
#include <gtest/gtest.h>

#include "tests/recording_kernel.hpp"

namespace {

using zunvek::testing::kernel_calls_of;

TEST(HostKernel, TetrahedraMoveTheirTablesAsPromised) {
  using V = zunvek::testing::KernelCalls;
  EXPECT_EQ(kernel_calls_of(ebte4, EBOPT_FACES, 0, 4, 2), (V{{"e_dcopy", 6}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FACES, 0, 10, 2), (V{{"e_dcopy", 12}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FACES, 0, 10, 3), V{});
  EXPECT_EQ(kernel_calls_of(ebte4, EBOPT_FLAGS, 0, 5, 1), (V{{"e_izero", 5}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FLAGS, 0, 3, 1), (V{{"e_icopy", 10}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FLAGS, 2, 3, 4),
            (V{{"e_dzero", 12}, {"e_icopy", 10}}));
  EXPECT_EQ(kernel_calls_of(ebte4, EBOPT_FACES, -1, 5, 2),
            (V{{"e_dzero", 10}, {"e_dcopy", 6}}));
}

}  // namespace
