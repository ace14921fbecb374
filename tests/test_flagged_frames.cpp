// ebitrf and ebitri: flagged symmetric frames, and the smallest rotation of
// a reference frame onto the current normal with its reversal test.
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

// Natural derivatives for the three-node triangle, shared by the hand-made cases below. Each
// triangle there has its first node at the origin, so its two tangents are simply the second and
// third node.
const std::vector<double> kTri3 = tri3_derivatives();
// First dimension of the derivative table, two natural directions per node. It is a named object
// because the routines take every argument by address.
const int kLd = 2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Output of one call for a block of nel elements: nine frame values and one flag per element. The
// element index runs fastest, then the component x, y, z, then the vector: first axis, second
// axis, normal. For a single element, frame[7] is therefore the y component of the normal.
struct Flagged {
  std::vector<double> frame;
  std::vector<int> iflag;
};

// Runs ebitrf on a block. The frame starts at -7.0, so an entry the routine fails to write shows
// up in the comparisons, and flag_on_entry lets a test see whether an old flag is overwritten.
Flagged local_frames(SurfaceBlock b, const std::vector<double> &dnat,
                     int flag_on_entry = 0) {
  Flagged out{std::vector<double>(9 * b.nel, -7.0),
              std::vector<int>(b.nel, flag_on_entry)};
  ebitrf(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(), out.iflag.data(),
         out.frame.data());
  return out;
}

// Runs ebitri, which also reads a reference frame. fref must hold 9 * nel values in the same
// layout as the result, so the frame returned by local_frames can be passed straight in.
Flagged transported(SurfaceBlock b, const std::vector<double> &dnat,
                    const std::vector<double> &fref, int flag_on_entry = 0) {
  Flagged out{std::vector<double>(9 * b.nel, -7.0),
              std::vector<int>(b.nel, flag_on_entry)};
  ebitri(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(), out.iflag.data(),
         fref.data(), out.frame.data());
  return out;
}

// Uses same_bits because == would also accept a negative zero.
void expect_all_zero(const std::vector<double> &frame) {
  for (double v : frame) EXPECT_TRUE(same_bits(v, 0.0)) << v;
}

// The length of n needs no check of its own: e1 and e2 are unit and perpendicular, so their cross
// product is unit and must equal n. A left-handed frame gives -n there and fails.
void expect_orthonormal_right_handed(Vec e1, Vec e2, Vec n) {
  const double tol = 1e-14;
  EXPECT_NEAR(dot(e1, e2), 0.0, tol);
  EXPECT_NEAR(dot(e1, n), 0.0, tol);
  EXPECT_NEAR(dot(e2, n), 0.0, tol);
  EXPECT_NEAR(norm(e1), 1.0, tol);
  EXPECT_NEAR(norm(e2), 1.0, tol);
  expect_near(cross(e1, e2), n, tol);
}

// The identity as reference frame of one element.
const std::vector<double> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// ---------------------------------------------------------------------------
// ebitrf

TEST(FlaggedFrames, GoodTrianglesGetTheSymmetricFrameAndAClearedFlag) {
  // In the second case the tangents (1, 0, 0) and (1, 1, 0) lie at 0 and 45 degrees, with their
  // bisector at 22.5. The symmetric frame puts its axes 45 degrees either side of that, at -22.5
  // and 67.5 degrees, hence (c, -s) and (s, c).
  const double c = std::cos(22.5 * kPi / 180.0), s = std::sin(22.5 * kPi / 180.0);
  struct Case {
    Vec b, c, e1, e2;
  } cases[] = {
      {{2, 0, 0}, {0, 3, 0}, {1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, {1, 1, 0}, {c, -s, 0}, {s, c, 0}},
  };
  for (const Case &k : cases) {
    // The flag goes in as 1 and must come out as 0: ebitrf sets the flag for good elements too, so
    // callers need not clear it first.
    const Flagged out = local_frames(triangle({0, 0, 0}, k.b, k.c), kTri3, 1);
    EXPECT_EQ(out.iflag[0], 0);
    expect_near(column_of(out.frame, 1, 0, 0), k.e1, 1e-15);
    expect_near(column_of(out.frame, 1, 0, 1), k.e2, 1e-15);
    expect_near(column_of(out.frame, 1, 0, 2), {0, 0, 1}, 1e-15);
  }
}

// The second case has a cross product of length 1e-4 from tangents of about unit length, so nearly
// parallel tangents are flagged as well as exactly parallel ones. A NaN must also end in a flag
// and zeros instead of spreading into the frame.
TEST(FlaggedFrames, FlaggedElementsGetAllZeroFrames) {
  const Vec o{0, 0, 0};
  const struct {
    const char *name;
    Vec b, c;
  } cases[] = {
      {"collinear", {1, 0, 0}, {2, 0, 0}},
      {"1e-4 off parallel", {1, 0, 0}, {1, 1e-4, 0}},
      {"NaN coordinate", {1, 0, kNaN}, {0, 1, 0}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const Flagged out = local_frames(triangle(o, k.b, k.c), kTri3);
    EXPECT_EQ(out.iflag[0], 1);
    expect_all_zero(out.frame);
  }
}

TEST(FlaggedFrames, EmptyBlockAndNoNodes) {
  // With nel = 0 neither routine may touch its outputs, although the other arguments are valid.
  int nel = 0, ld = 2, nnode = 3;
  std::vector<double> coor(9, 1.0);
  DoubleCanary frame(9);
  IntCanary iflag(2);
  ebitrf(&nel, &ld, &nnode, coor.data(), kTri3.data(), iflag.data(), frame.data());
  ebitri(&nel, &ld, &nnode, coor.data(), kTri3.data(), iflag.data(),
         kIdentity.data(), frame.data());
  EXPECT_TRUE(frame.all_untouched());
  EXPECT_TRUE(iflag.all_untouched());

  // Two elements without nodes have zero tangents and so no normal. Both routines must flag them
  // and still write the whole frame as zeros.
  const Flagged none = local_frames(SurfaceBlock(2, 0), kTri3);
  EXPECT_EQ(none.iflag, (std::vector<int>{1, 1}));
  expect_all_zero(none.frame);
  std::vector<double> fref(18);
  // Two copies of the identity with the element index fastest: k = 0 and 1 take kIdentity[0], k =
  // 16 and 17 take kIdentity[8].
  for (int k = 0; k < 18; ++k) fref[k] = kIdentity[k / 2];
  const Flagged moved = transported(SurfaceBlock(2, 0), kTri3, fref);
  EXPECT_EQ(moved.iflag, (std::vector<int>{1, 1}));
  expect_all_zero(moved.frame);
}

TEST(FlaggedFrames, RandomBlocksBitForBitAndAsEbimrf) {
  RandomSurfaces random(4242);
  for (const SurfaceType &type : surface_types()) {
    SCOPED_TRACE(type.name);
    const auto p = random.point(type);
    const std::vector<double> dnat = type.derivatives(p[0], p[1]);
    SurfaceBlock b = random.block(type, 31);
    // Puts all nodes of element 5 on one line, so a degenerate element sits among good ones and
    // must not disturb its neighbours in the block.
    for (int j = 0; j < b.nnode; ++j) b.set(5, j, {1.0, 2.0 * j, 3.0 * j});
    const Flagged out = local_frames(b, dnat, 1);
    Flagged want{std::vector<double>(out.frame.size()), std::vector<int>(b.nel, 1)};
    zunvek::reference::itrf(&b.nel, &kLd, &b.nnode, b.coor.data(), dnat.data(),
                            want.iflag.data(), want.frame.data());
    EXPECT_EQ(out.iflag, want.iflag);
    for (std::size_t k = 0; k < out.frame.size(); ++k)
      ASSERT_TRUE(same_bits(out.frame[k], want.frame[k])) << k;

    const std::vector<double> plain = symmetric_frames(b, dnat);
    for (int i = 0; i < b.nel; ++i) {
      // Each element computed alone must give the same bits as inside the block, so a result may
      // not depend on block size or on the element's position.
      const Flagged alone = local_frames(b.element(i), dnat);
      EXPECT_EQ(alone.iflag[0], out.iflag[i]);
      for (int k = 0; k < 9; ++k)
        EXPECT_TRUE(same_bits(alone.frame[k], entry(out.frame, b.nel, i, k % 3, k / 3)));
      // The flagged element has a zero frame, which cannot pass the orthonormality check below.
      if (i == 5) {
        EXPECT_EQ(out.iflag[i], 1);
        continue;
      }
      EXPECT_EQ(out.iflag[i], 0);
      // ebimrf's frame, up to the different order of the sums of squares.
      for (int m = 0; m < 3; ++m)
        expect_near(column_of(out.frame, b.nel, i, m), column_of(plain, b.nel, i, m),
                    4e-16);
      expect_orthonormal_right_handed(column_of(out.frame, b.nel, i, 0),
                                      column_of(out.frame, b.nel, i, 1),
                                      column_of(out.frame, b.nel, i, 2));
    }
  }
}

// ---------------------------------------------------------------------------
// ebitri

TEST(FrameTransport, UnchangedNormalCopiesTheReference) {
  const Flagged out =
      transported(triangle({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), kTri3, kIdentity);
  EXPECT_EQ(out.iflag[0], 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(out.frame[k], kIdentity[k], 1e-15) << k;
}

TEST(FrameTransport, QuarterTurnAboutX) {
  // Current normal (0, -1, 0): k = (1, 0, 0), c = 0.
  const Flagged out =
      transported(triangle({0, 0, 0}, {2, 0, 0}, {0, 0, 3}), kTri3, kIdentity);
  EXPECT_EQ(out.iflag[0], 0);
  // The first axis lies along the rotation axis and stays put. The second becomes k x (0, 1, 0) =
  // (0, 0, 1).
  expect_exact(column_of(out.frame, 1, 0, 0), {1, 0, 0});
  expect_exact(column_of(out.frame, 1, 0, 1), {0, 0, 1});
  expect_near(column_of(out.frame, 1, 0, 2), {0, -1, 0}, 1e-15);
}

// The tangents (0, 3, 0) and (2, 0, 0) give the normal (0, 0, -1), so the cosine with the
// reference is -1. The cross product of the two normals is then zero and defines no rotation axis.
// The frame receives the tangents as they are, not normalised, with the current normal as third
// column.
TEST(FrameTransport, ReversedNormalIsFlaggedAndKeepsTheTangents) {
  const Flagged out =
      transported(triangle({0, 0, 0}, {0, 3, 0}, {2, 0, 0}), kTri3, kIdentity);
  EXPECT_EQ(out.iflag[0], 1);
  expect_exact(column_of(out.frame, 1, 0, 0), {0, 3, 0});
  expect_exact(column_of(out.frame, 1, 0, 1), {2, 0, 0});
  expect_near(column_of(out.frame, 1, 0, 2), {0, 0, -1}, 1e-15);
}

TEST(FrameTransport, ReversalThresholdIsMinus0point99999) {
  // Current normal (0, 0, 1) exactly; the cosine is the reference normal's
  // z component.
  const SurfaceBlock tri = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // The second value is the next double below the threshold. Only that one is flagged, so the
  // comparison is strict and -0.99999 itself is still rotated.
  for (const double cz : {-0.99999, std::nextafter(-0.99999, -1.0)}) {
    std::vector<double> fref = kIdentity;
    fref[8] = cz;
    // Keeps the reference normal at unit length. Its y component does not enter the cosine,
    // because the current normal has only a z component.
    fref[7] = std::sqrt(1.0 - cz * cz);
    const Flagged out = transported(tri, kTri3, fref);
    EXPECT_EQ(out.iflag[0], cz < -0.99999 ? 1 : 0) << cz;
  }
}

TEST(FrameTransport, DegenerateCurrentOrReferenceNormal) {
  // Collinear element: flagged by ebitno, all-zero frame.
  const Flagged collinear =
      transported(triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), kTri3, kIdentity);
  EXPECT_EQ(collinear.iflag[0], 1);
  expect_all_zero(collinear.frame);

  // Zero reference normal: zero in-plane axes, no flag.
  const SurfaceBlock good = triangle({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  std::vector<double> fref = kIdentity;
  fref[8] = 0.0;
  // With a zero reference normal both the cosine and the rotation axis are zero, so every term of
  // the rotated axes vanishes. A cosine of 0 is also far from the reversal threshold, hence no
  // flag.
  const Flagged zero_ref = transported(good, kTri3, fref);
  EXPECT_EQ(zero_ref.iflag[0], 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(zero_ref.frame[k], 0.0) << k;

  // A reference normal that is not a number cannot be rotated from: the
  // element is flagged as for a reversal and keeps its tangents and normal.
  fref[8] = kNaN;
  // The cosine is NaN here, and a plain test for c < -0.99999 would be false and let it through.
  // The reversal test has to treat an unordered comparison as a reversal.
  const Flagged nan_ref = transported(good, kTri3, fref);
  EXPECT_EQ(nan_ref.iflag[0], 1);
  expect_exact(column_of(nan_ref.frame, 1, 0, 0), {2, 0, 0});
  expect_exact(column_of(nan_ref.frame, 1, 0, 1), {0, 3, 0});
  expect_near(column_of(nan_ref.frame, 1, 0, 2), {0, 0, 1}, 1e-15);
}

// Unlike ebitrf, ebitri never clears a flag, so a caller who wants the flags of this call alone
// must zero them first. A flag set on entry does not skip the element either: its second axis is
// that of the quarter turn above.
TEST(FrameTransport, FlagsOnEntryStaySetAndTheElementIsRotated) {
  const SurfaceBlock tri = triangle({0, 0, 0}, {2, 0, 0}, {0, 0, 3});
  const Flagged out = transported(tri, kTri3, kIdentity, 1);
  EXPECT_EQ(out.iflag[0], 1);
  expect_exact(column_of(out.frame, 1, 0, 1), {0, 0, 1});
}

// Rodrigues rotation of x about the unit axis u by the angle phi.
Vec rotated(Vec x, Vec u, double phi) {
  // u must have unit length. For x = (1, 0, 0), u = (0, 0, 1) and phi = 90 degrees only the sine
  // term remains and gives (0, 1, 0).
  return std::cos(phi) * x + std::sin(phi) * cross(u, x) +
         ((1.0 - std::cos(phi)) * dot(u, x)) * u;
}

TEST(FrameTransport, RandomBlocksStayOrthonormalAndRightHanded) {
  RandomSurfaces random(31337);
  for (const SurfaceType &type : surface_types()) {
    SCOPED_TRACE(type.name);
    const auto p = random.point(type);
    const std::vector<double> dnat = type.derivatives(p[0], p[1]);
    const SurfaceBlock before = random.block(type, 27);
    const Flagged reference = local_frames(before, dnat);
    // A flagged element would have a zero frame, useless as a reference for the transport below.
    ASSERT_EQ(reference.iflag, std::vector<int>(before.nel, 0));

    // The same elements turned by up to 170 degrees and a little deformed.
    SurfaceBlock after = before;
    for (int i = 0; i < after.nel; ++i) {
      const Vec axis = random.direction();
      // The reversal threshold corresponds to about 179.7 degrees between the normals. Stopping at
      // 170 leaves room for the small deformation, so no element may be flagged.
      const double phi = random.uniform(0.0, 170.0) * kPi / 180.0;
      for (int j = 0; j < after.nnode; ++j)
        after.set(i, j, rotated(before.node(i, j), axis, phi) +
                            Vec{random.uniform(-0.01, 0.01), random.uniform(-0.01, 0.01),
                                random.uniform(-0.01, 0.01)});
    }
    const Flagged out = transported(after, dnat, reference.frame);
    Flagged want{std::vector<double>(out.frame.size()), std::vector<int>(after.nel, 0)};
    zunvek::reference::itri(&after.nel, &kLd, &after.nnode, after.coor.data(),
                            dnat.data(), want.iflag.data(), reference.frame.data(),
                            want.frame.data());
    EXPECT_EQ(out.iflag, want.iflag);
    for (std::size_t k = 0; k < out.frame.size(); ++k)
      ASSERT_TRUE(same_bits(out.frame[k], want.frame[k])) << k;

    // Unchanged geometry: the reference frame comes back.
    const Flagged same = transported(before, dnat, reference.frame);
    for (std::size_t k = 0; k < same.frame.size(); ++k)
      EXPECT_NEAR(same.frame[k], reference.frame[k], 1e-15) << k;

    for (int i = 0; i < after.nel; ++i) {
      ASSERT_EQ(out.iflag[i], 0);
      const Vec a = column_of(reference.frame, after.nel, i, 2);
      const Vec b = column_of(out.frame, after.nel, i, 2);
      const Vec e1 = column_of(out.frame, after.nel, i, 0);
      const Vec e2 = column_of(out.frame, after.nel, i, 1);
      expect_orthonormal_right_handed(e1, e2, b);
      // A rotation about a x b: components along the axis are kept.
      const Vec k = cross(a, b);
      // This singles out the smallest rotation: an extra spin about the new normal would still
      // leave an orthonormal frame but would change these components. k is not normalised, as both
      // sides scale with it alike.
      EXPECT_NEAR(dot(e1, k), dot(column_of(reference.frame, after.nel, i, 0), k), 1e-14);
      EXPECT_NEAR(dot(e2, k), dot(column_of(reference.frame, after.nel, i, 1), k), 1e-14);

      std::vector<double> one(9);
      // Picks the nine reference values of element i out of the block, giving the layout of a
      // block with one element.
      for (int q = 0; q < 9; ++q) one[q] = entry(reference.frame, after.nel, i, q % 3, q / 3);
      const Flagged alone = transported(after.element(i), dnat, one);
      EXPECT_EQ(alone.iflag[0], 0);
      for (int q = 0; q < 9; ++q)
        EXPECT_TRUE(same_bits(alone.frame[q], entry(out.frame, after.nel, i, q % 3, q / 3)));
    }
  }
}

}  // namespace
