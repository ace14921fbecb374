// ebicno and ebimno: tangents, unit normals, the two zero-normal rules, and
// block results that follow the stated operand order bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/harness.hpp"
#include "tests/surface_elements.hpp"
#include "tests/surface_reference.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::testing;

// With these derivatives the first tangent is node 2 minus node 1 and the second is node 3 minus
// node 1, so expected values can be worked out by hand.
const std::vector<double> kTri3 = tri3_derivatives();
const int kLd = 2;

// The result is prefilled with -7.0, so a component the routine fails to write shows up as a wrong
// value instead of passing for a zero. nel must not be negative here because it sizes the vector,
// and ld must equal the number of rows stored per node in dnat.
std::vector<double> normal_of(SurfaceBlock b, const std::vector<double> &dnat,
                              int ld = kLd) {
  std::vector<double> vnor(3 * b.nel, -7.0);
  ebicno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), vnor.data());
  return vnor;
}

// Each element gets nine values in three columns: first tangent, second tangent, then normal,
// which is why callers read the normal from column 2.
std::vector<double> frame_of(SurfaceBlock b, const std::vector<double> &dnat,
                             int ld = kLd) {
  std::vector<double> frame(9 * b.nel, -7.0);
  ebimno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), frame.data());
  return frame;
}

// With tol 0 the comparison is by ==, so -0.0 passes where 0 is wanted and a NaN fails. Tests that
// care about the sign of zero use same_bits instead.
void expect_vec(const std::vector<double> &a, int nel, int i, int m, Vec want,
                double tol = 0.0) {
  const Vec got = column_of(a, nel, i, m);
  if (tol == 0.0) {
    EXPECT_EQ(got.x, want.x) << "column " << m;
    EXPECT_EQ(got.y, want.y) << "column " << m;
    EXPECT_EQ(got.z, want.z) << "column " << m;
  } else {
    EXPECT_NEAR(got.x, want.x, tol) << "column " << m;
    EXPECT_NEAR(got.y, want.y, tol) << "column " << m;
    EXPECT_NEAR(got.z, want.z, tol) << "column " << m;
  }
}

struct TriangleCase {
  const char *name;
  Vec a, b, c;
  Vec normal;  // from both routines, exactly
};

// Cross products here have length 1 or 0, so normalising adds no rounding and exact comparison
// holds. For "flat", t1 = (1, 0, 0) and t2 = (1, 1, 0) give (0, 0, 1); swapping the nodes flips
// the sign. The last three have a zero cross product and must give a zero normal, not the NaN of 0
// / 0.
const TriangleCase kTriangles[] = {
    {"flat", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}},
    {"nodes 2 and 3 swapped", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}},
    {"opposite tangents", {0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 0}},
    {"repeated node", {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}},
};

TEST(SurfaceNormals, TriangleCasesFromBothRoutines) {
  for (const TriangleCase &t : kTriangles) {
    SCOPED_TRACE(t.name);
    const SurfaceBlock tri = triangle(t.a, t.b, t.c);
    expect_vec(normal_of(tri, kTri3), 1, 0, 0, t.normal);
    const std::vector<double> frame = frame_of(tri, kTri3);
    expect_vec(frame, 1, 0, 0, t.b - t.a);  // tangents kept unnormalised
    expect_vec(frame, 1, 0, 1, t.c - t.a);
    expect_vec(frame, 1, 0, 2, t.normal);
  }
}

TEST(SurfaceNormals, ScaledDownTriangleOnlyEbimnoNormalises) {
  // |t1 x t2| is about 1e-60: below ebicno's 1e-50, but not exactly zero.
  const SurfaceBlock tri =
      triangle({0, 0, 0}, {1e-30, 0, 0}, {1e-30, 1e-30, 0});
  expect_vec(normal_of(tri, kTri3), 1, 0, 0, {0, 0, 0});
  // Even squared, 1e-60 is 1e-120, well inside the range of double, so the length does not
  // underflow to zero.
  expect_vec(frame_of(tri, kTri3), 1, 0, 2, {0, 0, 1}, 1e-15);
}

TEST(SurfaceNormals, EbicnoNormalisesALengthOfExactly1em50) {
  // t1 = (1, 0, 0), t2 = (0, h, 0): the cross product is (0, 0, h) exactly
  // and its length h.
  const double h = 1e-50;
  expect_vec(normal_of(triangle({0, 0, 0}, {1, 0, 0}, {0, h, 0}), kTri3), 1, 0,
             0, {0, 0, 1}, 1e-15);
  // The neighbouring double just under h pins the limit from both sides: a length equal to 1e-50
  // is normalised, the next smaller one gives zeros.
  const double below = std::nextafter(h, 0.0);
  expect_vec(normal_of(triangle({0, 0, 0}, {1, 0, 0}, {0, below, 0}), kTri3),
             1, 0, 0, {0, 0, 0});
}

TEST(SurfaceNormals, EmptyBlockWritesNothingAndNoNodesGiveZeros) {
  // The routines are called directly because normal_of and frame_of would turn a count of -3 into
  // a vector size. The buffers have room for one element, so a stray write would be caught.
  for (int nel : {0, -3}) {
    int ld = 2, nnode = 3;
    std::vector<double> coor(9, 1.0);
    DoubleCanary vnor(3), frame(9);
    ebicno(&nel, &ld, &nnode, coor.data(), kTri3.data(), vnor.data());
    ebimno(&nel, &ld, &nnode, coor.data(), kTri3.data(), frame.data());
    EXPECT_TRUE(vnor.all_untouched());
    EXPECT_TRUE(frame.all_untouched());
  }
  // Without nodes the tangents are empty sums, so the -7.0 fill must be replaced by zeros, and
  // same_bits also rules out -0.0.
  SurfaceBlock none(2, 0);
  for (double v : normal_of(none, kTri3)) EXPECT_TRUE(same_bits(v, 0.0));
  for (double v : frame_of(none, kTri3)) EXPECT_TRUE(same_bits(v, 0.0));
}

TEST(SurfaceNormals, WritesExactlyItsOutputsAndReadsTwoDerivativeRows) {
  // ldder 3 with a third row of NaN that must never be read; canaries past
  // the 3*nel and 9*nel outputs.
  RandomSurfaces random(11);
  const SurfaceType &quad8 = surface_types()[3];
  SurfaceBlock b = random.block(quad8, 5);
  const std::vector<double> d2 = quad8.derivatives(0.3, -0.4);
  std::vector<double> d3;
  // Node j's pair moves from d2[2j] to d3[3j], with NaN at d3[3j + 2]. NaN spreads through
  // arithmetic, so using that row would spoil the results.
  for (int j = 0; j < 8; ++j) {
    d3.push_back(d2[2 * j]);
    d3.push_back(d2[2 * j + 1]);
    d3.push_back(std::numeric_limits<double>::quiet_NaN());
  }
  int ld = 3;
  DoubleCanary vnor(15 + 4), frame(45 + 4);
  ebicno(&b.nel, &ld, &b.nnode, b.coor.data(), d3.data(), vnor.data());
  ebimno(&b.nel, &ld, &b.nnode, b.coor.data(), d3.data(), frame.data());
  // Together with the comparisons below, which cover the first 15 and 45 entries, these counts
  // show that the four spare entries at each end stay untouched.
  EXPECT_EQ(vnor.written().size(), 15u);
  EXPECT_EQ(frame.written().size(), 45u);
  const std::vector<double> want_n = normal_of(b, d2), want_f = frame_of(b, d2);
  for (int k = 0; k < 15; ++k) EXPECT_TRUE(same_bits(vnor[k], want_n[k])) << k;
  for (int k = 0; k < 45; ++k) EXPECT_TRUE(same_bits(frame[k], want_f[k])) << k;
}

// Random triangles and quadrilaterals of every type at a random point.
TEST(SurfaceNormals, RandomBlocksFollowTheOperandOrderBitForBit) {
  // All types draw from this one seeded generator, so adding a type or reordering the draws
  // changes the data of those that follow.
  RandomSurfaces random(2024);
  for (const SurfaceType &type : surface_types()) {
    SCOPED_TRACE(type.name);
    const auto p = random.point(type);
    const std::vector<double> dnat = type.derivatives(p[0], p[1]);
    SurfaceBlock b = random.block(type, 37);
    const std::vector<double> vnor = normal_of(b, dnat);
    const std::vector<double> frame = frame_of(b, dnat);

    std::vector<double> want_n(vnor.size()), want_f(frame.size());
    zunvek::reference::icno(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(),
                            want_n.data());
    zunvek::reference::imno(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(),
                            want_f.data());
    for (std::size_t k = 0; k < vnor.size(); ++k)
      ASSERT_TRUE(same_bits(vnor[k], want_n[k])) << k;
    for (std::size_t k = 0; k < frame.size(); ++k)
      ASSERT_TRUE(same_bits(frame[k], want_f[k])) << k;

    for (int i = 0; i < b.nel; ++i) {
      // ebicno's normal is ebimno's column 3 whenever |t1 x t2| >= 1e-50.
      for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(same_bits(entry(vnor, b.nel, i, c, 0),
                              entry(frame, b.nel, i, c, 2)));
      // One element alone gives the same bits as inside the block.
      const std::vector<double> alone = frame_of(b.element(i), dnat);
      const std::vector<double> alone_n = normal_of(b.element(i), dnat);
      // A single element has stride 1, so component c of column m is at c + 3m; the z component of
      // the second tangent, for example, is alone[5].
      for (int m = 0; m < 3; ++m)
        for (int c = 0; c < 3; ++c)
          EXPECT_TRUE(same_bits(alone[c + 3 * m], entry(frame, b.nel, i, c, m)));
      for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(same_bits(alone_n[c], entry(vnor, b.nel, i, c, 0)));
      // Unit length, perpendicular to both tangents, right-handed.
      const Vec n = column_of(frame, b.nel, i, 2);
      const Vec t1 = column_of(frame, b.nel, i, 0), t2 = column_of(frame, b.nel, i, 1);
      EXPECT_NEAR(norm(n), 1.0, 1e-15);
      // Dividing by the tangent's length makes the tolerance independent of element size.
      EXPECT_NEAR(dot(n, t1) / norm(t1), 0.0, 1e-14);
      EXPECT_NEAR(dot(n, t2) / norm(t2), 0.0, 1e-14);
      // A normal pointing the opposite way would pass the three checks above; only this sign check
      // rejects it.
      EXPECT_GT(dot(cross(t1, t2), n), 0.0);
    }
  }
}

}  // namespace
