// The averaging constraint with the stand-in kernel: the driver's
// coefficient matrix on the stated geometries and on random rigid motions,
// the assembly's patterns, counts and interleaved sets, the rigid-motion
// fit, and the solved form with its copy-out.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/constraint_fixture.hpp"
#include "tests/harness.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::testing::ConstraintSets;
using zunvek::testing::DoubleCanary;
using zunvek::testing::RigidMotion;
using zunvek::testing::Vec3;

// cout(r, 3(k-1)+c) of the driver, 1-based.
double cout_at(const std::vector<double> &cout, int r, int k, int c) {
  // k counts the averaged points, so point p of the set is k = p - 1. Row 2, k = 3, c = 1 is
  // element 1 + 6 * 6 = 37.
  return cout[static_cast<std::size_t>((r - 1) + 6 * (3 * (k - 1) + c - 1))];
}

struct Nonzero {
  int row, point, translation;  // point 2..npt, translation 1..3
  double value;
};

// Every entry of cout is the listed value or zero, to rounding.
void expect_coefficients(const std::vector<double> &cout, int npt,
                         const std::vector<Nonzero> &nonzero, double tol) {
  for (int r = 1; r <= 6; ++r) {
    for (int p = 2; p <= npt; ++p) {
      for (int c = 1; c <= 3; ++c) {
        double expected = 0.0;
        // A later entry for the same place replaces an earlier one; values are not added up.
        for (const Nonzero &n : nonzero)
          if (n.row == r && n.point == p && n.translation == c) expected = n.value;
        EXPECT_NEAR(cout_at(cout, r, p - 1, c), expected, tol)
            << "row " << r << ", point " << p << ", translation " << c;
      }
    }
  }
}

std::vector<double> driver_result(std::vector<double> xpt) {
  int npt = static_cast<int>(xpt.size() / 3);
  // The NaN fill makes an entry the driver fails to write show up, since no comparison with NaN
  // passes.
  std::vector<double> cout(18 * static_cast<std::size_t>(npt - 1), NAN);
  EXPECT_EQ(ebcstd(&npt, xpt.data(), cout.data()), 0);
  return cout;
}

// ---------------------------------------------------------------------------
// Driver.

TEST(AveragingDriver, ReferencePointAloneWritesNothing) {
  // The result has 18 * (npt - 1) values, which is none for the reference point alone, yet the
  // call still succeeds.
  int npt = 1;
  double xpt[3] = {1.0, 2.0, 3.0};
  DoubleCanary cout(18);
  EXPECT_EQ(ebcstd(&npt, xpt, cout.data()), 0);
  EXPECT_TRUE(cout.all_untouched());
}

TEST(AveragingDriver, PointCountsWithoutArraysAreRefused) {
  // The third count is the first whose 36-fold no longer fits an int: 59652324 * 36 = 2147483664,
  // against a largest int of 2147483647.
  for (int npt : {0, -4, INT_MAX / 36 + 1, INT_MAX}) {
    double xpt[3] = {1.0, 2.0, 3.0};
    DoubleCanary cout(18);
    EXPECT_EQ(ebcstd(&npt, xpt, cout.data()), 1) << npt;
    EXPECT_TRUE(cout.all_untouched()) << npt;
  }
}

TEST(AveragingDriver, OneAveragedPointIsFollowedInTranslationOnly) {
  const auto cout = driver_result({0.0, 0.0, 0.0, 1.0, 2.0, 3.0});
  ASSERT_EQ(cout.size(), 18u);
  // Each equation reads reference motion plus coefficients times translations equals zero, hence
  // the -1. One point determines no rotation, so rows 4 to 6 stay zero.
  expect_coefficients(cout, 2, {{1, 2, 1, -1.0}, {2, 2, 2, -1.0}, {3, 2, 3, -1.0}},
                      1e-15);
}

TEST(AveragingDriver, ReferencePointAboveACross) {
  const auto cout = driver_result(
      {0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0});
  std::vector<Nonzero> table;
  // The four points have equal weights, so each contributes a quarter of its translation to the
  // matching translation of the reference point.
  for (int p = 2; p <= 5; ++p)
    for (int c = 1; c <= 3; ++c) table.push_back({c, p, c, -0.25});
  // The reference point sits one unit above the centroid, so the rotation terms of rows 4 and 5
  // reappear in rows 2 and 1 through that arm. The rotation about x is half the difference of the
  // z translations at y = 1 and y = -1, which gives -0.5 and 0.5 in row 4.
  const std::vector<Nonzero> carried = {
      {1, 2, 3, 0.5},   {1, 3, 3, -0.5},                    // row 1
      {2, 4, 3, 0.5},   {2, 5, 3, -0.5},                    // row 2
      {4, 4, 3, -0.5},  {4, 5, 3, 0.5},                     // row 4
      {5, 2, 3, 0.5},   {5, 3, 3, -0.5},                    // row 5
      {6, 2, 2, -0.25}, {6, 3, 2, 0.25}, {6, 4, 1, 0.25}, {6, 5, 1, -0.25}};
  table.insert(table.end(), carried.begin(), carried.end());
  expect_coefficients(cout, 5, table, 1e-14);
}

TEST(AveragingDriver, RotationAboutTheLineOfCollinearPointsIsDropped) {
  // Points on the x axis, reference point at (0, 1, 0): the rotation about
  // x is not determined by the points and receives nothing.
  const auto cout = driver_result({0, 1, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
  const double third = 1.0 / 3.0;
  // The centroid is (2, 0, 0), so the reference point has the arm (-2, 1, 0). The rotation about z
  // is half of v4 - v2, with v the y translation. Row 2 carries it over the arm of -2, so point 2
  // gets -1/3 - 1 = -4/3 and point 4 gets -1/3 + 1 = 2/3.
  expect_coefficients(
      cout, 4,
      {{1, 2, 1, -third}, {1, 3, 1, -third}, {1, 4, 1, -third},
       {1, 2, 2, -0.5},   {1, 4, 2, 0.5},
       {2, 2, 2, -4 * third}, {2, 3, 2, -third}, {2, 4, 2, 2 * third},
       {3, 2, 3, -4 * third}, {3, 3, 3, -third}, {3, 4, 3, 2 * third},
       {5, 2, 3, -0.5},   {5, 4, 3, 0.5},
       {6, 2, 2, 0.5},    {6, 4, 2, -0.5}},
      1e-12);
}

TEST(AveragingDriver, RigidMotionOfRandomSetsSatisfiesTheEquations) {
  std::mt19937_64 rng(20240611);
  for (int trial = 0; trial < 40; ++trial) {
    // npt runs from 4 to 12. Three random points do not normally lie on one line, so all six
    // motions are determined.
    const int npt = 4 + trial % 9;  // three or more averaged points
    ConstraintSets set(1, npt);
    zunvek::testing::put_random(set, 1, rng);
    // The weights are made equal because the driver takes none, and the same set is assembled
    // below for an exact comparison with it.
    for (int k = 1; k < npt; ++k) set.set_weight(1, k, 1.0);
    const auto cout = driver_result(set.xpt);
    const RigidMotion motion = zunvek::testing::random_motion(rng);
    const auto reference = motion.motions_at(set.point(1, 1));
    for (int r = 1; r <= 6; ++r) {
      // Starts from the reference motion, whose own coefficient is 1, and adds the point
      // translations times their coefficients; a rigid motion must bring the sum back to zero.
      double residual = reference[r - 1];
      for (int p = 2; p <= npt; ++p) {
        const Vec3 t = motion.translation_at(set.point(1, p));
        residual += cout_at(cout, r, p - 1, 1) * t.x +
                    cout_at(cout, r, p - 1, 2) * t.y +
                    cout_at(cout, r, p - 1, 3) * t.z;
      }
      EXPECT_NEAR(residual, 0.0, 1e-12) << "trial " << trial << ", row " << r;
    }

    // The driver is the assembly with equal weights, its coefficients
    // copied out unchanged through the identity solved form.
    ASSERT_EQ(set.assemble(), 0);
    // The assembly has six unknowns per point with the translations first, whereas cout keeps the
    // translations alone. Point 3, c = 2 is unknown 14 in the assembly and column 5 in cout.
    for (int r = 1; r <= 6; ++r)
      for (int p = 2; p <= npt; ++p)
        for (int c = 1; c <= 3; ++c)
          ASSERT_EQ(cout_at(cout, r, p - 1, c), set.coefficient(1, 6 * (p - 1) + c, r));
  }
}

// ---------------------------------------------------------------------------
// Assembly.

struct PatternCase {
  const char *name;
  std::array<int, 6> irel;
  std::int64_t ipat;
  int translations, rotations;
  std::vector<int> motions;  // motion of the reference point per column
};

TEST(AveragingEquations, FlagsAndPatternsChooseTheEquations) {
  // The low 32 bits of this pattern are zero, so code that cut it to an int would take it for
  // pattern 0 and pass the flags through.
  const std::int64_t high = std::int64_t{1} << 32;
  const std::array<int, 6> none{0, 0, 0, 0, 0, 0}, all{1, 1, 1, 1, 1, 1};
  const std::vector<PatternCase> cases = {
      {"all constrained", none, 0, 3, 3, {1, 2, 3, 4, 5, 6}},
      {"x, z, rotation z", {0, 1, 0, 1, 1, 0}, 0, 2, 1, {1, 3, 6}},
      {"any nonzero flag frees", {-1, 0, 7, 0, 0, 2}, 0, 1, 2, {2, 4, 5}},
      {"all free", all, 0, 0, 0, {}},
      {"pattern 1", all, 1, 2, 2, {1, 2, 5, 6}},
      {"pattern 2", all, 2, 3, 2, {1, 2, 3, 5, 6}},
      {"negative pattern", none, -1, 3, 2, {1, 2, 3, 5, 6}},
      {"pattern in the high word", none, high, 3, 2, {1, 2, 3, 5, 6}},
      {"pattern 1 plus the high word", all, high + 1, 3, 2, {1, 2, 3, 5, 6}},
  };

  auto make = [](const std::array<int, 6> &flags, std::int64_t pattern) {
    ConstraintSets set(1, 5);
    zunvek::testing::put_cross(set, 1);
    // Unequal weights of 0.5 to 2 keep the points from being interchangeable, so a mix-up between
    // them would change the coefficients.
    for (int k = 1; k <= 4; ++k) set.set_weight(1, k, 0.5 * k);
    set.set_flags(1, flags);
    set.ipat[0] = pattern;
    return set;
  };
  // With no flags and no pattern all six equations are present, and column j belongs to motion j.
  // This serves as the source of expected values for the reduced cases.
  ConstraintSets full = make(none, 0);
  ASSERT_EQ(full.assemble(), 0);

  for (const PatternCase &pc : cases) {
    SCOPED_TRACE(pc.name);
    ConstraintSets set = make(pc.irel, pc.ipat);
    ASSERT_EQ(set.assemble(), 0);
    EXPECT_EQ(set.neqs[0], pc.translations);
    EXPECT_EQ(set.neqs[1], pc.rotations);
    EXPECT_EQ(set.neqt, pc.translations + pc.rotations);
    const int used = static_cast<int>(pc.motions.size());
    for (int q = 1; q <= 6; ++q) {
      for (int p = 1; p <= 5; ++p) {
        for (int j = 1; j <= 6; ++j) {
          const int dof = 6 * (p - 1) + j;
          // A used column holds one reference motion and the three translations of each averaged
          // point; rotations of averaged points are left alone, and so are columns past the last
          // equation. For motions {1, 3, 6}, column 3 writes unknowns 6, 7 to 9, 13 to 15, 19 to
          // 21 and 25 to 27.
          const bool expect_written =
              q <= used && ((p == 1 && j == pc.motions[q - 1]) || (p > 1 && j <= 3));
          ASSERT_EQ(set.written(1, dof, q), expect_written)
              << "column " << q << ", point " << p << ", motion " << j;
          if (!expect_written) continue;
          // The equation of motion j is the same wherever its column is.
          const int motion = pc.motions[q - 1];
          EXPECT_TRUE(zunvek::testing::same_bits(set.coefficient(1, dof, q),
                                                 full.coefficient(1, dof, motion)));
        }
      }
    }
  }
}

TEST(AveragingEquations, TwoSetsInterleaveTheirRows) {
  std::mt19937_64 rng(7);
  // Builds the geometry in a separate one-set object and copies it to slot i, so a set holds the
  // same numbers whether it stands alone or shares the arrays.
  auto fill = [&](ConstraintSets &sets, int i, int which) {
    ConstraintSets one(1, 5);
    if (which == 1) {
      zunvek::testing::put_cross(one, 1);
      for (int k = 1; k <= 4; ++k) one.set_weight(1, k, 1.0 + k);
    } else {
      zunvek::testing::put_random(one, 1, rng);
    }
    for (int p = 1; p <= 5; ++p) sets.set_point(i, p, one.point(1, p));
    for (int k = 1; k <= 4; ++k) sets.set_weight(i, k, one.wpt[k - 1]);
    if (which == 1) {
      sets.set_flags(i, {0, 1, 0, 1, 1, 0});
    } else {
      sets.ipat[static_cast<std::size_t>(i - 1)] = 1;
    }
  };
  ConstraintSets first(1, 5), second(1, 5), both(2, 5);
  fill(first, 1, 1);
  fill(both, 1, 1);
  // Reseeding before each random fill makes both draw the same points; without it the interleaved
  // set 2 would differ from the one assembled alone.
  rng.seed(7);
  fill(second, 1, 2);
  rng.seed(7);
  fill(both, 2, 2);

  ASSERT_EQ(first.assemble(), 0);
  ASSERT_EQ(second.assemble(), 0);
  ASSERT_EQ(both.assemble(), 0);

  EXPECT_EQ(both.neqs[0], 2);  // translations of set 1
  EXPECT_EQ(both.neqs[1], 2);  // translations of set 2
  EXPECT_EQ(both.neqs[2], 1);  // rotations of set 1
  EXPECT_EQ(both.neqs[3], 2);  // rotations of set 2
  EXPECT_EQ(both.neqt, 7);
  for (int q = 1; q <= 6; ++q) {
    for (int dof = 1; dof <= 30; ++dof) {
      for (int i = 1; i <= 2; ++i) {
        // Slot i of the pair must match the set assembled alone in which entries are written as
        // well as in their bits, so one set cannot spill into the other's rows.
        const ConstraintSets &alone = i == 1 ? first : second;
        ASSERT_EQ(both.written(i, dof, q), alone.written(1, dof, q))
            << "set " << i << ", dof " << dof << ", column " << q;
        if (alone.written(1, dof, q)) {
          EXPECT_TRUE(zunvek::testing::same_bits(both.coefficient(i, dof, q),
                                                 alone.coefficient(1, dof, q)));
        }
      }
    }
  }
  // The work arrays are left holding the last set.
  EXPECT_EQ(both.gmat, second.gmat);
  EXPECT_EQ(both.emat, second.emat);
}

TEST(AveragingEquations, WeightedRandomSetsFollowRigidMotion) {
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 30; ++trial) {
    // The loop covers one to three sets and 4 to 10 points, always with all six equations per set,
    // as the equation count confirms.
    const int nset = 1 + trial % 3;
    const int npt = 4 + trial % 7;
    ConstraintSets sets(nset, npt);
    for (int i = 1; i <= nset; ++i) zunvek::testing::put_random(sets, i, rng);
    ASSERT_EQ(sets.assemble(), 0);
    ASSERT_EQ(sets.neqt, 6 * nset);
    const RigidMotion motion = zunvek::testing::random_motion(rng);
    for (int i = 1; i <= nset; ++i)
      for (int q = 1; q <= 6; ++q)
        EXPECT_NEAR(sets.residual(i, q, motion), 0.0, 1e-12)
            << "trial " << trial << ", set " << i << ", equation " << q;
  }
}

TEST(AveragingEquations, FittedTranslationIsTheWeightedAverage) {
  // About the weighted centroid the fit's translation part is the weighted
  // average of the translations: gmat(j, 3(k-1)+c) = w(k) [j = c]. Equal
  // weights give the plain average.
  std::mt19937_64 rng(3);
  // npt = 2 leaves a single averaged point whose share is 1, so the formula is also tested where
  // no rotation can be fitted.
  for (int npt : {2, 3, 6, 11}) {
    for (bool equal : {true, false}) {
      ConstraintSets set(1, npt);
      zunvek::testing::put_random(set, 1, rng);
      if (equal) {
        for (int k = 1; k < npt; ++k) set.set_weight(1, k, 1.0);
      }
      // The stored weights are not normalised, so the expected share is divided by their sum here.
      double total = 0.0;
      for (int k = 1; k < npt; ++k) total += set.wpt[static_cast<std::size_t>(k - 1)];
      ASSERT_EQ(set.assemble(), 0);
      for (int l = 0; l < 3 * (npt - 1); ++l) {
        // Three consecutive columns belong to one point: column l = 7 is point 2, counted from
        // zero, and component 7 % 3 = 1, the y translation.
        const double share = set.wpt[static_cast<std::size_t>(l / 3)] / total;
        if (equal) {
          EXPECT_DOUBLE_EQ(share, 1.0 / (npt - 1));
        }
        for (int j = 0; j < 3; ++j)
          EXPECT_NEAR(set.gmat[static_cast<std::size_t>(j + 6 * l)],
                      l % 3 == j ? share : 0.0, 1e-14)
              << "npt " << npt << ", row " << j + 1 << ", column " << l + 1;
      }
    }
  }
}

TEST(AveragingEquations, WeightsAreScaledByOneReciprocal) {
  // 3 * (1/5) is not 3/5 in binary: the normalised weights and the offsets
  // from the centroid follow the stated order of operations exactly.
  ConstraintSets set(1, 4);
  set.set_point(1, 1, {0.0, 0.0, 0.0});
  const double z[3] = {0.7, 1.3, 2.9};
  // Points on the z axis leave only z offsets to check.
  for (int k = 1; k <= 3; ++k) set.set_point(1, k + 1, {0.0, 0.0, z[k - 1]});
  // The other two weights keep their initial value of 1, which makes the sum 5.
  set.set_weight(1, 3, 3.0);
  ASSERT_EQ(set.assemble(), 0);
  const double reciprocal = 1.0 / 5.0;
  const double wnorm[3] = {1.0 * reciprocal, 1.0 * reciprocal, 3.0 * reciprocal};
  // Confirms that the two roundings really differ; if they were equal, the test could not tell
  // multiplication by the reciprocal from division.
  ASSERT_NE(wnorm[2], 3.0 / 5.0);
  double centroid = 0.0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(set.wnorm[static_cast<std::size_t>(k)], wnorm[k]);
    // The centroid is accumulated in point order with the rounded weights, because the offsets
    // below are compared exactly.
    centroid = centroid + wnorm[k] * z[k];
  }
  // tmat(3(k-1)+1, 5) = rz(k) and tmat(3(k-1)+2, 4) = -rz(k).
  for (int k = 0; k < 3; ++k) {
    // tmat has 9 rows, three per point. A unit rotation about y moves a point by rz along x, and
    // one about x moves it by -rz along y.
    EXPECT_EQ(set.tmat[static_cast<std::size_t>(3 * k + 9 * 4)], z[k] - centroid);
    EXPECT_EQ(set.tmat[static_cast<std::size_t>(3 * k + 1 + 9 * 3)], -(z[k] - centroid));
  }
}

TEST(AveragingEquations, NoSetsCountNothing) {
  ConstraintSets sets(1, 3);
  int nset = 0, npt = 3;
  // A nonzero start shows that the count is actually set to zero rather than left as it was.
  sets.neqt = 5;
  EXPECT_EQ(ebkiwi(&nset, &npt, sets.irel.data(),
                   sets.xpt.data(), sets.wpt.data(), sets.wnorm.data(),
                   sets.tmat.data(), sets.wtmat.data(), sets.gmat.data(),
                   sets.emat.data(), sets.ipat.data(), &sets.neqt,
                   sets.neqs.data(), sets.ceq.as_doubles(), &sets.ierr),
            0);
  EXPECT_EQ(sets.neqt, 0);
  EXPECT_TRUE(sets.neqs.all_untouched());
  EXPECT_TRUE(sets.ceq.all_untouched());
}

TEST(AveragingEquations, SetWithoutReferencePointIsRefused) {
  ConstraintSets sets(1, 0);
  // One canary stands in for all four work matrices, so a write through any of them is caught. The
  // call returns 1 while ierr stays 0.
  DoubleCanary tmat(18);
  int nset = 1, npt = 0;
  EXPECT_EQ(ebkiwi(&nset, &npt, sets.irel.data(), sets.xpt.data(), sets.wpt.data(),
                   sets.wnorm.data(), tmat.data(), tmat.data(), tmat.data(),
                   tmat.data(), sets.ipat.data(), &sets.neqt, sets.neqs.data(),
                   sets.ceq.as_doubles(), &sets.ierr),
            1);
  EXPECT_EQ(sets.neqt, 0);
  EXPECT_EQ(sets.ierr, 0);
  EXPECT_TRUE(sets.neqs.all_untouched());
  EXPECT_TRUE(sets.ceq.all_untouched());
  EXPECT_TRUE(tmat.all_untouched());
}

// ---------------------------------------------------------------------------
// Rigid-motion fit.

TEST(RigidFit, NoRowsFitAZeroMatrixAndWriteNothing) {
  int nrow = 0, ierr = 0;
  // With no rows there is nothing to read, so a single double is enough for both inputs.
  double unused = 0.0;
  DoubleCanary gmat(6);
  EXPECT_EQ(ebkiki(&nrow, &unused, &unused, gmat.data(), &ierr), 0);
  EXPECT_EQ(ierr, 0);
  EXPECT_TRUE(gmat.all_untouched());
}

TEST(RigidFit, DeterminedMotionIsAnExactLeftInverse) {
  // With every motion determined, gmat * tmat = (T'WT)^-1 T'W T = I.
  std::mt19937_64 rng(11);
  ConstraintSets set(1, 6);
  zunvek::testing::put_random(set, 1, rng);
  ASSERT_EQ(set.assemble(), 0);
  // Five averaged points with three translations each give the 15 rows of tmat and columns of
  // gmat. The product below sums over them and must be the 6 by 6 identity.
  const int m = 15;
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) {
      double sum = 0.0;
      for (int l = 0; l < m; ++l)
        sum += set.gmat[static_cast<std::size_t>(r + 6 * l)] *
               set.tmat[static_cast<std::size_t>(l + m * c)];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12) << r << ", " << c;
    }
  }
}

// ---------------------------------------------------------------------------
// Solved form and copy-out.

TEST(SolvedForm, IdentityBlockKeepsEveryValue) {
  int npt = 3;
  std::vector<double> ceq(108);
  for (std::size_t o = 0; o < ceq.size(); ++o) ceq[o] = 0.125 * static_cast<double>(o % 13) - 0.5;
  // The leading dimension is 6 * npt = 18, so this sets the first six rows, the block of the
  // reference point. Solving with an identity changes nothing, and the result can be compared
  // exactly.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) ceq[static_cast<std::size_t>(c + 18 * r)] = r == c ? 1.0 : 0.0;
  std::vector<double> csol(108, NAN);
  ebkfact(&npt, ceq.data(), csol.data());
  EXPECT_EQ(csol, ceq);
}

TEST(SolvedForm, TransposedBlockActsOnColumnsOfSixValues) {
  // M(r, c) = ceq(c, r): ceq(1, 2) = 1 puts a 1 at M(2, 1), so the inverse
  // subtracts row 1 from row 2 of ceq read with leading dimension 6.
  int npt = 2;
  std::vector<double> ceq(72);
  // Small whole numbers from -3 to 3 keep the subtraction exact, so the comparison needs no
  // tolerance.
  for (std::size_t o = 0; o < ceq.size(); ++o) ceq[o] = static_cast<double>(o % 7) - 3.0;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) ceq[static_cast<std::size_t>(c + 12 * r)] = r == c ? 1.0 : 0.0;
  ceq[0 + 12 * 1] = 1.0;
  std::vector<double> csol(72, NAN);
  ebkfact(&npt, ceq.data(), csol.data());
  // The 72 values are read as 12 columns of six, not as six columns of 12. In column g = 2 the
  // first two values are ceq[12] = 1 and ceq[13] = 1, so the second one must become 0.
  for (std::size_t g = 0; g < 12; ++g) {
    for (std::size_t r = 0; r < 6; ++r) {
      const double expected =
          r == 1 ? ceq[1 + 6 * g] - ceq[0 + 6 * g] : ceq[r + 6 * g];
      EXPECT_EQ(csol[r + 6 * g], expected) << r << ", " << g;
    }
  }
}

TEST(SolvedForm, NoReferencePointWritesNothing) {
  int npt = 0;
  // The canary behind csol would reveal any write; with npt = 0 there is no block to solve.
  double ceq[36] = {};
  DoubleCanary csol(36);
  ebkfact(&npt, ceq, csol.data());
  EXPECT_TRUE(csol.all_untouched());
}

TEST(CopyOut, TranslationRowsOfTheSolvedFormBecomeColumns) {
  for (int npt : {1, 2, 4}) {
    std::vector<double> csol(36 * static_cast<std::size_t>(npt));
    // Each entry holds its own position, so a copied value tells where it was taken from.
    for (std::size_t o = 0; o < csol.size(); ++o) csol[o] = static_cast<double>(o);
    // The array is larger than the 18 * (npt - 1) values expected, so writes past the end are
    // counted too. For npt = 1 nothing may be written.
    DoubleCanary cout(18 * static_cast<std::size_t>(npt) + 6);
    ebkcop(&npt, csol.data(), cout.data());
    EXPECT_EQ(cout.written().size(), 18 * static_cast<std::size_t>(npt - 1)) << npt;
    // With npt = 2, k = 1, r = 2 and c = 3, the value comes from csol[12 + 6 + 2] = 20 and goes to
    // cout[1 + 6 * 2] = cout[13].
    for (int k = 1; k < npt; ++k)
      for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 3; ++c)
          EXPECT_EQ(cout[static_cast<std::size_t>((r - 1) + 6 * (3 * (k - 1) + c - 1))],
                    static_cast<double>(6 * npt * (r - 1) + 6 * k + c - 1));
  }
}

}  // namespace
