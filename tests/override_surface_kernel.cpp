// A host with its own vector kernel: ebitrf clears its flags and ebib3r
// zeroes its sums through the kernel routines the host provides.
#include <gtest/gtest.h>

#include <vector>

#include "zunvek_elem.h"

namespace {
struct Call {
  int n;
  int inc;
  const void *x;
};
std::vector<Call> dzero_calls, izero_calls;
}  // namespace

extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  dzero_calls.push_back({*n, *incx, x});
  for (int k = 0; k < *n; ++k) x[k * *incx] = 0.0;
}

extern "C" void e_izero(const int *n, int *ix, const int *incx) noexcept {
  izero_calls.push_back({*n, *incx, ix});
  for (int k = 0; k < *n; ++k) ix[k * *incx] = 0;
}

TEST(HostKernel, FlaggedFramesClearTheFlagsThroughEIzero) {
  int nel = 2, ld = 2, nnode = 3;
  const double coor[18] = {0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0};
  const double dnat[6] = {-1, -1, 1, 0, 0, 1};
  int iflag[2] = {1, 1};
  double frame[18];
  izero_calls.clear();
  ebitrf(&nel, &ld, &nnode, coor, dnat, iflag, frame);
  ASSERT_EQ(izero_calls.size(), 1u);
  EXPECT_EQ(izero_calls[0].n, 2);
  EXPECT_EQ(izero_calls[0].inc, 1);
  EXPECT_EQ(izero_calls[0].x, iflag);
  EXPECT_EQ(iflag[0], 0);
  EXPECT_EQ(iflag[1], 0);

  // An empty block still hands its count to the kernel, which writes nothing.
  nel = 0;
  ebitrf(&nel, &ld, &nnode, coor, dnat, iflag, frame);
  ASSERT_EQ(izero_calls.size(), 2u);
  EXPECT_EQ(izero_calls[1].n, 0);
}

TEST(HostKernel, InterpolatedUnitVectorsZeroTheirSumsThroughEDzero) {
  int nel = 2, nnode = 1;
  const double vglob[6] = {1, 2, 0, 0, 0, 0};
  const double shp[1] = {0.0};
  double vunit[6] = {9, 9, 9, 9, 9, 9}, vlen[2];
  dzero_calls.clear();
  ebib3r(&nel, &nnode, vglob, shp, vunit, vlen);
  ASSERT_EQ(dzero_calls.size(), 1u);
  EXPECT_EQ(dzero_calls[0].n, 6);
  EXPECT_EQ(dzero_calls[0].inc, 1);
  EXPECT_EQ(dzero_calls[0].x, vunit);
  for (double v : vunit) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(vlen[0], 0.0);
}
