// ebimrf and ebimcl: the symmetric orthonormal in-plane frame, what the
// guarded passes make of degenerate tangents, and in-plane components.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/frame_checks.hpp"
#include "tests/harness.hpp"
#include "tests/surface_elements.hpp"
#include "tests/surface_reference.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::testing;

// Frames are checked three ways: against hand-worked triangles, against the geometric rules in
// expect_symmetric_frame, and bit for bit against the reference routines on random blocks. A test
// passes a block and one derivative table to symmetric_frames and reads the result as an (nel, 3,
// 3) array with e1, e2 and the normal in columns 0, 1 and 2. The in-plane tests then pass such
// frames to ebimcl with the node coordinates. Prefilled outputs and canaries show which entries
// were written.
const std::vector<double> kTri3 = tri3_derivatives();
const int kLd = 2;

// Orthonormal, right-handed with the normal, and e1, e2 at equal angles to
// their own tangents.
void expect_symmetric_frame(Vec t1, Vec t2, Vec e1, Vec e2, Vec n) {
  // The tolerance is absolute, which suits unit vectors and cosines. Both tangents must be nonzero
  // because the checks below divide by their lengths, so degenerate triangles cannot be passed
  // here.
  const double tol = 1e-14;
  EXPECT_NEAR(dot(e1, e2), 0.0, tol);
  EXPECT_NEAR(norm(e1), 1.0, tol);
  EXPECT_NEAR(norm(e2), 1.0, tol);
  expect_near(cross(e1, e2), n, tol);
  EXPECT_NEAR(dot(e1, n), 0.0, tol);
  // Equal cosines mean equal angles. The cross product above fixes only the handedness and the
  // plane, so a frame turned about the normal would pass without this check.
  EXPECT_NEAR(dot(t1, e1) / norm(t1), dot(t2, e2) / norm(t2), tol);
  // e1 on the side of t1: closer to t1 than e2 is.
  EXPECT_GE(dot(t1, e1) / norm(t1), dot(t1, e2) / norm(t1) - tol);
}

TEST(LocalFrames, PerpendicularAndFortyFiveDegreeTriangles) {
  // Tangents 45 degrees apart must open to 90, so the missing 45 are split evenly: e1 turns back
  // to -22.5 degrees, giving (c, -s), and e2 goes on to 67.5 degrees, giving (s, c).
  const double c = std::cos(22.5 * kPi / 180.0), s = std::sin(22.5 * kPi / 180.0);
  struct Case {
    Vec b, c, e1, e2;
  } cases[] = {
      {{2, 0, 0}, {0, 3, 0}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {1, 1, 0}, {c, -s, 0}, {s, c, 0}},
  };
  for (const Case &k : cases) {
    // Node 1 is the origin, so nodes 2 and 3 are themselves the two tangents.
    const std::vector<double> f = symmetric_frames(triangle({0, 0, 0}, k.b, k.c), kTri3);
    expect_near(column_of(f, 1, 0, 0), k.e1, 1e-15);
    expect_near(column_of(f, 1, 0, 1), k.e2, 1e-15);
    expect_exact(column_of(f, 1, 0, 2), {0, 0, 1});
  }
}

TEST(LocalFrames, SkewTriangle) {
  const Vec t1{1, 0, 0}, t2{1, 1, 1};
  const std::vector<double> f = symmetric_frames(triangle({0, 0, 0}, t1, t2), kTri3);
  const Vec e1 = column_of(f, 1, 0, 0), e2 = column_of(f, 1, 0, 1);
  const Vec n = column_of(f, 1, 0, 2);
  // t1 x t2 = (0, -1, 1), which has length sqrt(2), hence the normal (0, -r, r).
  const double r = 1.0 / std::sqrt(2.0);
  expect_near(n, {0, -r, r}, 1e-15);
  EXPECT_NEAR(e1.y, e1.z, 1e-15);  // in the plane of t1 and t2
  EXPECT_NEAR(e2.y, e2.z, 1e-15);
  expect_symmetric_frame(t1, t2, e1, e2, n);
  // t1.t2 = 1 and the lengths are 1 and sqrt(3), so the tangents are about 54.74 degrees apart.
  // Half the difference from 90 degrees is about 17.63, the angle between either axis and its own
  // tangent.
  const double theta = std::acos(1.0 / std::sqrt(3.0));
  const double want = std::fabs(kPi / 4.0 - theta / 2.0);
  EXPECT_NEAR(std::acos(dot(t1, e1) / norm(t1)), want, 1e-7);
  EXPECT_NEAR(std::acos(dot(t2, e2) / norm(t2)), want, 1e-7);
}

// With a zero cross product there is no normal, and column 3 must be exactly zero. Each in-plane
// axis then falls back to its own unit tangent, or to zero where that tangent is zero, so
// collinear tangents give e1 = e2 rather than an orthogonal pair.
TEST(LocalFrames, DegenerateTangentsNeedNoBranch) {
  const double r = 1.0 / std::sqrt(2.0);
  struct Case {
    const char *name;
    Vec b, c, e1, e2;
  } cases[] = {
      {"collinear", {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 0, 0}},
      {"opposite", {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
      {"repeated node", {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {r, r, 0}},
      {"second tangent zero", {0, 2, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
      {"both zero", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<double> f = symmetric_frames(triangle({0, 0, 0}, k.b, k.c), kTri3);
    // Normalising a zero vector by plain division would give 0/0, so all nine entries are scanned
    // for NaN.
    for (double v : f) EXPECT_FALSE(std::isnan(v));
    expect_near(column_of(f, 1, 0, 0), k.e1, 1e-15);
    expect_near(column_of(f, 1, 0, 1), k.e2, 1e-15);
    expect_exact(column_of(f, 1, 0, 2), {0, 0, 0});
  }
}

TEST(LocalFrames, EmptyBlockWritesNothing) {
  int nel = 0, ld = 2, nnode = 3;
  std::vector<double> coor(9, 1.0);
  // The canaries have room for a whole triangle, so a routine that ignored the zero count would
  // leave a visible trace.
  DoubleCanary frame(9), vloc(9);
  ebimrf(&nel, &ld, &nnode, coor.data(), kTri3.data(), frame.data());
  ebimcl(&nel, &nnode, coor.data(), coor.data(), vloc.data());
  EXPECT_TRUE(frame.all_untouched());
  EXPECT_TRUE(vloc.all_untouched());
  // One element without nodes has no components to store either, so the node count must stop the
  // writes as well as the element count.
  nel = 1;
  nnode = 0;
  ebimcl(&nel, &nnode, coor.data(), coor.data(), vloc.data());
  EXPECT_TRUE(vloc.all_untouched());
  SurfaceBlock none(2, 0);
  for (double v : symmetric_frames(none, kTri3)) EXPECT_TRUE(same_bits(v, 0.0));
}

TEST(LocalFrames, RandomBlocksAreSymmetricFramesBitForBit) {
  RandomSurfaces random(77);
  for (const SurfaceType &type : surface_types()) {
    SCOPED_TRACE(type.name);
    const auto p = random.point(type);
    const std::vector<double> dnat = type.derivatives(p[0], p[1]);
    // 41 elements leave one over after groups of 2, 4 or 8, so a loop working in such groups must
    // also handle a remainder.
    const SurfaceBlock b = random.block(type, 41);
    const std::vector<double> f = symmetric_frames(b, dnat);
    std::vector<double> want(f.size()), tangents(f.size());
    zunvek::reference::imrf(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(),
                            want.data());
    // Columns 0 and 1 of this result are the tangents before they are made symmetric; they are the
    // input that the geometric check below needs.
    zunvek::reference::imno(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(),
                            tangents.data());
    for (std::size_t k = 0; k < f.size(); ++k)
      ASSERT_TRUE(same_bits(f[k], want[k])) << k;
    for (int i = 0; i < b.nel; ++i) {
      // Column 3 is ebimno's normal, bit for bit.
      for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(same_bits(entry(f, b.nel, i, c, 2), entry(tangents, b.nel, i, c, 2)));
      // An element computed alone must give the same bits as inside the block. With nel = 1 the
      // nine values run down the columns, so k = 5 is row 2 of column 1.
      const std::vector<double> alone = symmetric_frames(b.element(i), dnat);
      for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(same_bits(alone[k], entry(f, b.nel, i, k % 3, k / 3)));
      expect_symmetric_frame(column_of(tangents, b.nel, i, 0),
                             column_of(tangents, b.nel, i, 1),
                             column_of(f, b.nel, i, 0), column_of(f, b.nel, i, 1),
                             column_of(f, b.nel, i, 2));
    }
  }
}

TEST(InPlaneComponents, NodeCoordinatesInTheFrameOfTheirTriangle) {
  SurfaceBlock tri = triangle({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  std::vector<double> f = symmetric_frames(tri, kTri3);
  // Whatever column 3 holds, row 3 of the result is zero.
  for (int c = 0; c < 3; ++c) f[6 + c] = std::numeric_limits<double>::quiet_NaN();
  // The -7 fill makes the zero check on row 3 prove that the routine stores that row instead of
  // leaving it alone.
  std::vector<double> vloc(9, -7.0);
  ebimcl(&tri.nel, &tri.nnode, tri.coor.data(), f.data(), vloc.data());
  const Vec want[] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  for (int j = 0; j < 3; ++j) {
    expect_near(column_of(vloc, 1, 0, j), want[j], 1e-15);
    EXPECT_TRUE(same_bits(entry(vloc, 1, 0, 2, j), 0.0));
  }
  // In place: the same values.
  std::vector<double> inplace = tri.coor;
  ebimcl(&tri.nel, &tri.nnode, inplace.data(), f.data(), inplace.data());
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(same_bits(inplace[k], vloc[k])) << k;
}

// A frame that is not simply the coordinate axes makes the in-place order matter: storing row 1
// before a node's three coordinates have been read would spoil its row 2.
TEST(InPlaneComponents, RandomBlocksInPlaceAndOneAtATime) {
  RandomSurfaces random(5);
  const SurfaceType &tri6 = surface_types()[1];
  const std::vector<double> dnat = tri6.derivatives(0.2, 0.3);
  SurfaceBlock b = random.block(tri6, 23);
  const std::vector<double> f = symmetric_frames(b, dnat);
  std::vector<double> vloc(b.coor.size(), -7.0), want(b.coor.size());
  ebimcl(&b.nel, &b.nnode, b.coor.data(), f.data(), vloc.data());
  zunvek::reference::imcl(&b.nel, &b.nnode, b.coor.data(), f.data(), want.data());
  // The copy keeps b.coor intact, since b is still needed for the dot products at the end.
  std::vector<double> inplace = b.coor;
  ebimcl(&b.nel, &b.nnode, inplace.data(), f.data(), inplace.data());
  for (std::size_t k = 0; k < vloc.size(); ++k) {
    ASSERT_TRUE(same_bits(vloc[k], want[k])) << k;
    ASSERT_TRUE(same_bits(inplace[k], want[k])) << k;
  }
  for (int i = 0; i < b.nel; ++i) {
    // Components along e1 and e2 of the node's position.
    const Vec e1 = column_of(f, b.nel, i, 0), e2 = column_of(f, b.nel, i, 1);
    for (int j = 0; j < b.nnode; ++j) {
      // The dot product may round differently from the routine, so this independent check has a
      // tolerance while the comparisons with the reference are exact.
      EXPECT_NEAR(entry(vloc, b.nel, i, 0, j), dot(e1, b.node(i, j)), 1e-12);
      EXPECT_NEAR(entry(vloc, b.nel, i, 1, j), dot(e2, b.node(i, j)), 1e-12);
    }
  }
}

}  // namespace
