// ebib3r: weighted sums of per-node vectors, their lengths and the unit
// vectors by true division; zero weights skipped for the whole block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/harness.hpp"
#include "tests/surface_reference.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::testing::DoubleCanary;
using zunvek::testing::same_bits;

// One call's results: component c of element i sits at vunit[i + c * nel], so all x values come
// first, then y, then z. vlen holds one length per element.
struct Interpolated {
  std::vector<double> vunit;
  std::vector<double> vlen;
};

// vglob(nel, 3, nnode) and shp(nnode).
Interpolated interpolate(int nel, int nnode, const std::vector<double> &vglob,
                         const std::vector<double> &shp) {
  // An entry the routine left unwritten would stay at -7, which neither a length nor a component
  // of a unit vector can equal.
  Interpolated out{std::vector<double>(3 * nel, -7.0), std::vector<double>(nel, -7.0)};
  ebib3r(&nel, &nnode, vglob.data(), shp.data(), out.vunit.data(), out.vlen.data());
  return out;
}

TEST(UnitVectors, OneElementCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double r = 1.0 / std::sqrt(2.0);
  struct Case {
    const char *name;
    std::vector<double> vglob;  // two nodes
    std::vector<double> shp;
    double x, y, z, len;
  } cases[] = {
      {"half and half", {1, 0, 0, 0, 1, 0}, {0.5, 0.5}, r, r, 0, std::sqrt(0.5)},
      // The second node is skipped: its NaN never enters the sum.
      {"second weight zero", {1, 0, 0, nan, nan, nan}, {1, 0}, 1, 0, 0, 1},
      {"cancelling", {1, 0, 0, -1, 0, 0}, {0.5, 0.5}, 0, 0, 0, 0},
      // Divided, not multiplied by 1/5: 3/5 and 4/5 round to 0.6 and 0.8.
      {"3-0-4", {3, 0, 4, 3, 0, 4}, {0.25, 0.75}, 0.6, 0, 0.8, 5},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const Interpolated out = interpolate(1, 2, k.vglob, k.shp);
    // Doubles between 0.5 and 1 lie about 1.1e-16 apart, so for expected values such as r, 0.6 or
    // 0.8 this tolerance admits no neighbouring double.
    EXPECT_NEAR(out.vunit[0], k.x, 1e-16);
    EXPECT_NEAR(out.vunit[1], k.y, 1e-16);
    EXPECT_NEAR(out.vunit[2], k.z, 1e-16);
    EXPECT_NEAR(out.vlen[0], k.len, 1e-16);
  }
  // Rows are picked by position here and below, so reordering the table changes what these checks
  // test.
  const Interpolated exact = interpolate(1, 2, cases[3].vglob, cases[3].shp);
  EXPECT_EQ(exact.vunit[0], 0.6);
  EXPECT_EQ(exact.vunit[2], 0.8);
  EXPECT_EQ(exact.vlen[0], 5.0);
  const Interpolated zero = interpolate(1, 2, cases[2].vglob, cases[2].shp);
  // 0.5 * 1 + 0.5 * -1 gives length 0, and dividing by it would produce NaN; the vector has to
  // come back as zeros.
  for (double v : zero.vunit) EXPECT_TRUE(same_bits(v, 0.0));
}

TEST(UnitVectors, TinySumsAreStillDivided) {
  // The sum is 1e-150 and its square 1e-300, still a normal double, so the root recovers the
  // length. A cutoff on small lengths would give 0 here instead of 1.
  const Interpolated out = interpolate(1, 1, {1e-140, 0, 0}, {1e-10});
  EXPECT_EQ(out.vunit[0], 1.0);
  EXPECT_EQ(out.vlen[0], 1e-140 * 1e-10);
}

TEST(UnitVectors, EmptyBlockNoNodesAndZeroWeights) {
  int nel = 0, nnode = 2;
  const std::vector<double> vglob(6, 1.0), shp(2, 0.5);
  // Room for one element although nel is 0, so a stray write to the first element is caught.
  DoubleCanary vunit(3), vlen(1);
  ebib3r(&nel, &nnode, vglob.data(), shp.data(), vunit.data(), vlen.data());
  EXPECT_TRUE(vunit.all_untouched());
  EXPECT_TRUE(vlen.all_untouched());

  // With no nodes, or only a zero weight, nothing is summed, yet the outputs must be overwritten
  // with zeros.
  for (const Interpolated &out :
       {interpolate(2, 0, {}, {}), interpolate(2, 1, std::vector<double>(6, 1.0), {0.0})}) {
    for (double v : out.vunit) EXPECT_TRUE(same_bits(v, 0.0));
    for (double v : out.vlen) EXPECT_TRUE(same_bits(v, 0.0));
  }
}

TEST(UnitVectors, RandomBlocksBitForBitAndOneAtATime) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  const int nel = 19, nnode = 8;
  std::vector<double> vglob(3 * nel * nnode), shp(nnode);
  for (double &v : vglob) v = value(rng);
  for (double &w : shp) w = value(rng);
  // A random draw would practically never be exactly zero, so the skipping of nodes is forced at
  // two inner positions.
  shp[2] = 0.0;
  shp[5] = 0.0;
  const Interpolated out = interpolate(nel, nnode, vglob, shp);
  Interpolated want{std::vector<double>(3 * nel), std::vector<double>(nel)};
  zunvek::reference::ib3r(&nel, &nnode, vglob.data(), shp.data(), want.vunit.data(),
                          want.vlen.data());
  for (int k = 0; k < 3 * nel; ++k) ASSERT_TRUE(same_bits(out.vunit[k], want.vunit[k])) << k;
  for (int i = 0; i < nel; ++i) {
    ASSERT_TRUE(same_bits(out.vlen[i], want.vlen[i])) << i;
    std::vector<double> one(3 * nnode);
    // k % 3 is the component and k / 3 the node: for i = 4, k = 7 reads component 1 of node 2, at
    // 4 + 19 + 114 = 137.
    for (int k = 0; k < 3 * nnode; ++k) one[k] = vglob[i + (k % 3) * nel + (k / 3) * 3 * nel];
    const Interpolated alone = interpolate(1, nnode, one, shp);
    // Equality to the bit requires that an element's result does not depend on the block size or
    // its place in the block.
    EXPECT_TRUE(same_bits(alone.vlen[0], out.vlen[i]));
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(same_bits(alone.vunit[c], out.vunit[i + c * nel]));
    const double x = out.vunit[i], y = out.vunit[i + nel], z = out.vunit[i + 2 * nel];
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 1e-15);
  }
}

}  // namespace
