// ebitno: the relative degeneracy test, flags that are only ever set, and
// elements with non-finite or overflowing geometry flagged with an exactly
// zero normal rather than a NaN one reported as reliable.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/harness.hpp"
#include "tests/surface_elements.hpp"
#include "tests/surface_reference.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::testing;

// Shape-function derivatives of the three-node triangle, shared by the tests that build their
// elements by hand. They are stored with kLd = 2 rows per node, so kLd has to change together with
// this layout.
const std::vector<double> kTri3 = tri3_derivatives();
const int kLd = 2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Flagged {
  std::vector<double> frame;
  std::vector<int> iflag;
};

// Every output entry starts from a known value: -7.0 in the frames, so an entry the routine leaves
// alone stands out, and flag_on_entry in the flags, which ebitno may keep.
Flagged run(SurfaceBlock b, const std::vector<double> &dnat, int flag_on_entry = 0) {
  Flagged out{std::vector<double>(9 * b.nel, -7.0),
              std::vector<int>(b.nel, flag_on_entry)};
  ebitno(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(), out.iflag.data(),
         out.frame.data());
  return out;
}

std::vector<double> ebimno_frame(SurfaceBlock b, const std::vector<double> &dnat) {
  std::vector<double> frame(9 * b.nel, -7.0);
  ebimno(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(), frame.data());
  return frame;
}

// Compared with same_bits rather than ==, because == would also accept a normal of -0.0.
bool is_exact_zero(Vec v) {
  return same_bits(v.x, 0.0) && same_bits(v.y, 0.0) && same_bits(v.z, 0.0);
}

struct Case {
  const char *name;
  Vec a, b, c;
  bool flagged;
};

// What decides is the sine of the angle between the edges b - a and c - a, not the size of their
// cross product. Edges (1,0,0) and (1,1e-4,0) have a sine near 1e-4 and are flagged, while 1e-3
// passes. Edges of 2e-30 and 3e-30 have a cross product of 6e-60 but a sine of 1, so they pass
// too. In the last two rows, 1e155 * 1e155 is beyond the largest double, and 1e80 * 1e80 = 1e160
// is finite but its square is not.
const Case kCases[] = {
    {"perpendicular", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, false},
    {"1e-4 off parallel", {0, 0, 0}, {1, 0, 0}, {1, 1e-4, 0}, true},
    {"1e-3 off parallel", {0, 0, 0}, {1, 0, 0}, {1, 1e-3, 0}, false},
    {"perpendicular, 1e-30 in size", {0, 0, 0}, {2e-30, 0, 0}, {0, 3e-30, 0}, false},
    {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, true},
    {"repeated node", {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, true},
    // Not finite, or finite with a cross product beyond the largest double:
    // no reliable normal can come out of these.
    {"NaN coordinate", {0, 0, 0}, {1, kNaN, 0}, {0, 1, 0}, true},
    {"infinite coordinate", {0, 0, 0}, {kInf, 0, 0}, {0, 1, 0}, true},
    {"overflowing cross product", {0, 0, 0}, {1e155, 0, 0}, {0, 1e155, 0}, true},
    {"overflowing length", {0, 0, 0}, {1e80, 0, 0}, {0, 1e80, 0}, true},
};

TEST(FlaggedNormals, TriangleCases) {
  for (const Case &k : kCases) {
    SCOPED_TRACE(k.name);
    const SurfaceBlock tri = triangle(k.a, k.b, k.c);
    const Flagged out = run(tri, kTri3);
    EXPECT_EQ(out.iflag[0], k.flagged ? 1 : 0);
    // Columns 0 and 1 of a frame are the tangents, column 2 is the normal.
    const Vec n = column_of(out.frame, 1, 0, 2);
    if (k.flagged) {
      EXPECT_TRUE(is_exact_zero(n)) << n.x << " " << n.y << " " << n.z;
    } else {
      // The good triangles lie in the xy plane with their nodes counterclockwise, so the unit
      // normal is +z.
      EXPECT_NEAR(n.x, 0.0, 1e-15);
      EXPECT_NEAR(n.y, 0.0, 1e-15);
      EXPECT_NEAR(n.z, 1.0, 1e-15);
    }
    // The tangents are those of ebimno, flagged or not.
    const std::vector<double> plain = ebimno_frame(tri, kTri3);
    // With one element the first six entries are the two tangent columns. A NaN would never equal
    // itself under ==, hence the comparison by bits.
    for (int k2 = 0; k2 < 6; ++k2)
      EXPECT_TRUE(same_bits(out.frame[k2], plain[k2])) << k2;
  }
}

TEST(FlaggedNormals, NearlyParallelTangentsOnlyEbimnoNormalises) {
  const SurfaceBlock tri = triangle({0, 0, 0}, {1, 0, 0}, {1, 1e-4, 0});
  // The cross product is (0, 0, 1e-4): ebimno scales it to length one, while ebitno rejects the
  // same triangle.
  const Vec n = column_of(ebimno_frame(tri, kTri3), 1, 0, 2);
  EXPECT_NEAR(n.z, 1.0, 1e-15);
  EXPECT_TRUE(is_exact_zero(column_of(run(tri, kTri3).frame, 1, 0, 2)));
}

TEST(FlaggedNormals, FlagsAreOnlyEverSet) {
  // Element 0 is good, element 1 collinear. Entry values 1 and 5 of good
  // elements stay as they are; a flagged element gets 1.
  SurfaceBlock b(2, 3);
  const Vec good[] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  const Vec bad[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  for (int j = 0; j < 3; ++j) {
    b.set(0, j, good[j]);
    b.set(1, j, bad[j]);
  }
  // The entry value 5 tells an untouched flag from one rewritten as 0 or 1. Since a good element
  // never clears its flag, a caller who collects flags over several calls has to zero them before
  // the first.
  for (int entry_value : {0, 1, 5}) {
    const Flagged out = run(b, kTri3, entry_value);
    EXPECT_EQ(out.iflag[0], entry_value);
    EXPECT_EQ(out.iflag[1], 1);
    EXPECT_NEAR(entry(out.frame, 2, 0, 2, 2), 1.0, 1e-15);  // still normalised
  }
}

TEST(FlaggedNormals, EmptyBlockAndNoNodes) {
  int nel = 0, ld = 2, nnode = 3;
  std::vector<double> coor(9, 1.0);
  DoubleCanary frame(9);
  IntCanary iflag(2);
  ebitno(&nel, &ld, &nnode, coor.data(), kTri3.data(), iflag.data(), frame.data());
  EXPECT_TRUE(frame.all_untouched());
  EXPECT_TRUE(iflag.all_untouched());

  // Three elements without nodes: the tangents are empty sums, hence zero, so each element is
  // flagged and the whole frame, tangents included, becomes zero instead of keeping -7.0.
  const Flagged none = run(SurfaceBlock(3, 0), kTri3);
  for (int flag : none.iflag) EXPECT_EQ(flag, 1);
  for (double v : none.frame) EXPECT_TRUE(same_bits(v, 0.0));
}

TEST(FlaggedNormals, RandomBlocksBitForBitAndAsEbimno) {
  RandomSurfaces random(99);
  for (const SurfaceType &type : surface_types()) {
    SCOPED_TRACE(type.name);
    const auto p = random.point(type);
    const std::vector<double> dnat = type.derivatives(p[0], p[1]);
    SurfaceBlock b = random.block(type, 29);
    // One element collapsed onto a line, one with a NaN coordinate.
    for (int j = 0; j < b.nnode; ++j) b.set(3, j, {0.5 * j, 0.25 * j, 0.0});
    // Elements 3 and 7, counted from zero, are the two bad ones that the flag check below expects.
    b.at(7, 1, 0) = kNaN;
    const Flagged out = run(b, dnat);
    Flagged want{std::vector<double>(out.frame.size()), std::vector<int>(b.nel, 0)};
    zunvek::reference::itno(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(),
                            want.iflag.data(), want.frame.data());
    EXPECT_EQ(out.iflag, want.iflag);
    for (std::size_t k = 0; k < out.frame.size(); ++k)
      ASSERT_TRUE(same_bits(out.frame[k], want.frame[k])) << k;

    const std::vector<double> plain = ebimno_frame(b, dnat);
    for (int i = 0; i < b.nel; ++i) {
      EXPECT_EQ(out.iflag[i], i == 3 || i == 7 ? 1 : 0) << i;
      // Unflagged: everything as ebimno; tangents as ebimno in any case.
      const int columns = out.iflag[i] ? 2 : 3;
      for (int m = 0; m < columns; ++m)
        for (int c = 0; c < 3; ++c)
          EXPECT_TRUE(same_bits(entry(out.frame, b.nel, i, c, m),
                                entry(plain, b.nel, i, c, m)));
      // Running the element by itself must give the same bits, so neither its place in the block
      // nor the NaN in element 7 may influence its neighbours. Entry k of the single frame is
      // component k % 3 of column k / 3: k = 7 is the y component of the normal.
      const Flagged alone = run(b.element(i), dnat);
      EXPECT_EQ(alone.iflag[0], out.iflag[i]);
      for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(same_bits(alone.frame[k], entry(out.frame, b.nel, i, k % 3, k / 3)));
    }
  }
}

}  // namespace
