// Jacobian assembly and batched inversion: the stated operand orders, the
// absolute singularity threshold per order, singular and non-finite
// elements inside a block, the kernel orders 4 to 9, and what each routine
// writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/harness.hpp"
#include "tests/mapping_support.hpp"

namespace {

using namespace zunvek::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The 2 x 1 rectangle, nodes (0, 0), (2, 0), (2, 1), (0, 1).
Coordinates rectangle() {
  Coordinates c(1, 4);
  const double xy[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  for (int k = 1; k <= 4; ++k) {
    c.at(1, 1, k) = xy[k - 1][0];
    c.at(1, 2, k) = xy[k - 1][1];
  }
  return c;
}

// ebuinj on the given block array; returns (jac, det) as written.
struct Inverted {
  std::vector<double> jac;
  std::vector<double> det;
};
Inverted invert(int nel, int ndim, std::vector<double> jac) {
  std::vector<double> det(static_cast<std::size_t>(nel), -7.0);
  ebuinj(&nel, &ndim, jac.data(), det.data());
  return {jac, det};
}

// An element's matrix as a block of one, from rows (row i = natural
// coordinate i).
std::vector<double> one_matrix(const std::vector<std::vector<double>> &rows) {
  const int n = static_cast<int>(rows.size());
  std::vector<double> a(static_cast<std::size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i + j * n] = rows[i][j];
  return a;
}

TEST(Jacobian, RectangleAtBilinearPoint) {
  const ElementTable quad = quad4_table(0.3, -0.2);
  const Coordinates coor = rectangle();
  const int nel = 1, ndim = 2, nnode = 4;
  std::vector<double> jac(4, -7.0), det(1, -7.0);
  ebuja0(&nel, &ndim, &nnode, coor.values.data(), quad.dnat.data(), jac.data());
  EXPECT_EQ(jac, (std::vector<double>{1.0, 0.0, 0.0, 0.5}));
  ebujac(&nel, &ndim, &nnode, coor.values.data(), quad.dnat.data(), jac.data(), det.data());
  EXPECT_EQ(det[0], 0.5);
  // (0 - J12) * s with J12 = +0: the off-diagonal zeros are +0.
  const std::vector<double> inverse = {1.0, 0.0, 0.0, 2.0};
  for (int q = 0; q < 4; ++q) EXPECT_TRUE(same_bits(jac[q], inverse[q])) << q;
}

TEST(Jacobian, AssemblySumsNodesFromZeroInAscendingOrder) {
  // Values whose rounding depends on the order of summation: the result must
  // be 0 + d(i,1)*x(j,1) + d(i,2)*x(j,2) + ... exactly, for every element.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  const int nel = 5, ndim = 3, nnode = 20;
  Coordinates coor(nel, nnode);
  for (double &v : coor.values) v = value(random) * 1e3;
  std::vector<double> dnat(ndim * nnode);
  for (double &v : dnat) v = value(random);
  std::vector<double> jac(nel * ndim * ndim, -7.0);
  ebuja0(&nel, &ndim, &nnode, coor.values.data(), dnat.data(), jac.data());
  for (int e = 1; e <= nel; ++e)
    for (int i = 1; i <= ndim; ++i)
      for (int j = 1; j <= ndim; ++j) {
        double sum = 0.0;
        for (int k = 1; k <= nnode; ++k)
          sum = sum + dnat[(i - 1) + (k - 1) * ndim] * coor.at(e, j, k);
        EXPECT_TRUE(same_bits(jac[block_at(nel, ndim, e, i, j)], sum))
            << "element " << e << " entry " << i << "," << j;
      }
}

TEST(Jacobian, AssemblyWritesExactlyTheBlockArray) {
  // ndim 1..3 write nel*ndim*ndim entries; a larger ndim only zeroes them
  // (coor has three coordinates per node and is never read past: the
  // sanitizer build checks the exactly sized coor); ndim < 1 writes nothing.
  const int nel = 3, nnode = 2;
  Coordinates coor(nel, nnode);
  for (double &v : coor.values) v = 1.5;
  const std::vector<double> dnat(9 * nnode, 0.25);
  for (int ndim : {1, 2, 3, 4, 9, 0, -2}) {
    DoubleCanary jac(nel * 81 + 8);
    ebuja0(&nel, &ndim, &nnode, coor.values.data(), dnat.data(), jac.data());
    const std::size_t written = ndim > 0 ? static_cast<std::size_t>(nel * ndim * ndim) : 0;
    std::vector<std::size_t> expected;
    for (std::size_t q = 0; q < written; ++q) expected.push_back(q);
    EXPECT_EQ(jac.written(), expected) << "ndim " << ndim;
    for (std::size_t q = 0; q < written; ++q)
      EXPECT_EQ(jac[q], ndim > 3 ? 0.0 : 2 * 0.25 * 1.5) << "ndim " << ndim;
  }
}

struct ThresholdCase {
  const char *name;
  std::vector<std::vector<double>> matrix;
  double det;
  std::vector<std::vector<double>> inverse;
};

// The threshold is absolute: 1e-14 per entry is regular in orders 1 and 2
// (det 1e-14, 1e-28) and singular in order 3 (det 1e-42 <= 1e-40).
const ThresholdCase kThresholdCases[] = {
    {"order 1, 1e-14", {{1e-14}}, 1e-14, {{1.0 / 1e-14}}},
    {"order 1, zero", {{0.0}}, 0.0, {{0.0}}},
    {"order 1, 1e-40 itself", {{1e-40}}, 0.0, {{0.0}}},
    {"order 1, negative", {{-4.0}}, -4.0, {{-0.25}}},
    {"order 2, diag 1e-14",
     {{1e-14, 0.0}, {0.0, 1e-14}},
     1e-14 * 1e-14,
     {{1e-14 * (1.0 / (1e-14 * 1e-14)), 0.0}, {0.0, 1e-14 * (1.0 / (1e-14 * 1e-14))}}},
    {"order 3, diag 1e-14",
     {{1e-14, 0, 0}, {0, 1e-14, 0}, {0, 0, 1e-14}},
     0.0,
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
};

TEST(Inversion, AbsoluteThresholdPerOrder) {
  for (const ThresholdCase &t : kThresholdCases) {
    const int n = static_cast<int>(t.matrix.size());
    const Inverted out = invert(1, n, one_matrix(t.matrix));
    EXPECT_TRUE(same_bits(out.det[0], t.det)) << t.name << ": det " << out.det[0];
    const std::vector<double> expected = one_matrix(t.inverse);
    for (int q = 0; q < n * n; ++q)
      EXPECT_TRUE(same_bits(out.jac[q], expected[q]))
          << t.name << ": entry " << q << " is " << out.jac[q];
  }
  EXPECT_DOUBLE_EQ(invert(1, 1, {1e-14}).jac[0], 1e14);
  EXPECT_DOUBLE_EQ(invert(1, 2, one_matrix({{1e-14, 0.0}, {0.0, 1e-14}})).jac[0], 1e14);
}

TEST(Inversion, ExplicitFormulasInTheirOperandOrder) {
  // Random general matrices against the formulas evaluated here in the
  // stated order; every bit must agree (another order of the same sums
  // differs in the last bits for many of them).
  std::mt19937 random(17);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  int mismatches = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const double j11 = value(random), j12 = value(random), j13 = value(random);
    const double j21 = value(random), j22 = value(random), j23 = value(random);
    const double j31 = value(random), j32 = value(random), j33 = value(random);
    {
      const Inverted out = invert(1, 2, one_matrix({{j11, j12}, {j21, j22}}));
      const double det = j22 * j11 - j12 * j21, s = 1.0 / det;
      const std::vector<double> expected = {j22 * s, (0.0 - j21) * s, (0.0 - j12) * s, j11 * s};
      mismatches += !same_bits(out.det[0], det);
      for (int q = 0; q < 4; ++q) mismatches += !same_bits(out.jac[q], expected[q]);
    }
    {
      const Inverted out =
          invert(1, 3, one_matrix({{j11, j12, j13}, {j21, j22, j23}, {j31, j32, j33}}));
      const double c11 = j22 * j33 - j23 * j32;
      const double c12 = j31 * j23 - j33 * j21;
      const double c13 = j32 * j21 - j31 * j22;
      const double det = j12 * c12 + j13 * c13 + j11 * c11, s = 1.0 / det;
      const std::vector<double> expected = {
          c11 * s, c12 * s, c13 * s,
          (j32 * j13 - j12 * j33) * s, (j33 * j11 - j13 * j31) * s, (j31 * j12 - j32 * j11) * s,
          (j12 * j23 - j13 * j22) * s, (j13 * j21 - j23 * j11) * s, (j22 * j11 - j12 * j21) * s};
      mismatches += !same_bits(out.det[0], det);
      for (int q = 0; q < 9; ++q) mismatches += !same_bits(out.jac[q], expected[q]);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// A block of five 3 x 3 matrices, element index fastest: elements 1, 2 and
// 4 regular, element 3 exactly singular (row 2 = 2 * row 1, entries of both
// signs), element 5 as given.
std::vector<double> block_with(const std::vector<std::vector<double>> &fifth) {
  const std::vector<std::vector<double>> m[5] = {
      {{2, 1, 0}, {0, 3, 1}, {1, 0, 4}},
      {{-1, 0.5, 0}, {0.25, 2, 0}, {0, 0, 1}},
      {{1, -2, 3}, {2, -4, 6}, {-1, 0.5, 7}},
      {{0, 0, 5}, {0, 2, 0}, {-3, 0, 0}},
      fifth};
  std::vector<double> jac(5 * 9);
  for (int e = 1; e <= 5; ++e)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) jac[block_at(5, 3, e, i, j)] = m[e - 1][i - 1][j - 1];
  return jac;
}

TEST(Inversion, SingularAndNonFiniteElementsBetweenRegularOnes) {
  // Only the singular element gets det 0 and a zero inverse, every entry +0
  // (not a product with s = 0, which would give -0 for positive entries and
  // NaN for non-finite ones). A NaN or infinite determinant is singular too:
  // it must never show as a nonzero det over a NaN or zero inverse.
  const std::vector<std::vector<double>> fifths[] = {
      {{1, 2, 3}, {0, 1, 4}, {5, 6, 0}},           // regular
      {{1, kNaN, 0}, {0, 1, 0}, {0, 0, 1}},        // NaN entry
      {{kInf, 0, 0}, {0, 1, 0}, {0, 0, 1}},        // infinite entry
      {{1e150, 0, 0}, {0, 1e150, 0}, {0, 0, 1e150}}  // det overflows to inf
  };
  for (const auto &fifth : fifths) {
    const std::vector<double> block = block_with(fifth);
    const Inverted out = invert(5, 3, block);
    for (int e = 1; e <= 5; ++e) {
      std::vector<double> alone(9);
      for (int q = 0; q < 9; ++q) alone[q] = block[(e - 1) + q * 5];
      const Inverted single = invert(1, 3, alone);
      EXPECT_TRUE(same_bits(out.det[e - 1], single.det[0])) << "element " << e;
      for (int q = 0; q < 9; ++q)
        EXPECT_TRUE(same_bits(out.jac[(e - 1) + q * 5], single.jac[q])) << "element " << e;
    }
    const bool fifth_regular = std::isfinite(fifth[0][1]) && std::isfinite(fifth[0][0]) &&
                               fifth[0][0] < 1e100;
    for (int e = 1; e <= 5; ++e) {
      const bool singular = e == 3 || (e == 5 && !fifth_regular);
      if (singular) {
        EXPECT_TRUE(same_bits(out.det[e - 1], 0.0)) << "element " << e;
        for (int q = 0; q < 9; ++q)
          EXPECT_TRUE(same_bits(out.jac[(e - 1) + q * 5], 0.0)) << "element " << e << " entry " << q;
        continue;
      }
      EXPECT_NE(out.det[e - 1], 0.0) << "element " << e;
      // inverse * original = identity
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          double sum = 0.0;
          for (int m = 1; m <= 3; ++m)
            sum += out.jac[block_at(5, 3, e, i, m)] * block[block_at(5, 3, e, m, j)];
          EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-14) << "element " << e;
        }
    }
  }
}

TEST(Inversion, SingularElementsOfOrdersOneAndTwoGetPositiveZeros) {
  const Inverted one = invert(3, 1, {2.0, -1e-41, kNaN});
  EXPECT_EQ(one.det, (std::vector<double>{2.0, 0.0, 0.0}));
  for (int e : {1, 2}) {
    EXPECT_TRUE(same_bits(one.det[e], 0.0));
    EXPECT_TRUE(same_bits(one.jac[e], 0.0));
  }
  EXPECT_EQ(one.jac[0], 0.5);
  // Rank one with entries of both signs, then an infinite entry.
  const Inverted two = invert(2, 2, {3.0, kInf, -1.5, 0.0, 2.0, 1.0, -1.0, 1.0});
  for (int e = 0; e < 2; ++e) {
    EXPECT_TRUE(same_bits(two.det[e], 0.0)) << e;
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(same_bits(two.jac[e + 2 * q], 0.0)) << e << "," << q;
  }
}

TEST(Inversion, KernelOrdersLeaveDetAndZeroMatricesAlone) {
  // Order 4: a regular matrix is inverted through the kernel; an all-zero
  // one (negative zeros included) is left exactly as it was; det is never
  // written.
  const int nel = 2, ndim = 4;
  const double rows[4][4] = {{4, 1, 0, 0}, {1, 3, 1, 0}, {0, 1, 2, 1}, {0, 0, 1, 5}};
  std::vector<double> jac(nel * 16, 0.0);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      jac[block_at(nel, 4, 1, i, j)] = rows[i - 1][j - 1];
      if ((i + j) % 2) jac[block_at(nel, 4, 2, i, j)] = -0.0;
    }
  const std::vector<double> zero_element = [&] {
    std::vector<double> z;
    for (int q = 0; q < 16; ++q) z.push_back(jac[1 + q * nel]);
    return z;
  }();
  DoubleCanary det(nel);
  ebuinj(&nel, &ndim, jac.data(), det.data());
  EXPECT_TRUE(det.all_untouched());
  for (int q = 0; q < 16; ++q) EXPECT_TRUE(same_bits(jac[1 + q * nel], zero_element[q])) << q;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      double sum = 0.0;
      for (int m = 1; m <= 4; ++m) sum += jac[block_at(nel, 4, 1, i, m)] * rows[m - 1][j - 1];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-14);
    }
}

TEST(Inversion, OrdersOutsideOneToNineChangeNothing) {
  for (int ndim : {10, 0, -1}) {
    const int nel = 3;
    DoubleCanary jac(nel * 100), det(nel);
    ebuinj(&nel, &ndim, jac.data(), det.data());
    EXPECT_TRUE(jac.all_untouched()) << ndim;
    EXPECT_TRUE(det.all_untouched()) << ndim;
  }
}

TEST(Inversion, EmptyBlockWritesNothing) {
  for (int ndim = 1; ndim <= 9; ++ndim) {
    for (int nel : {0, -4}) {
      DoubleCanary jac(81), det(4);
      ebuinj(&nel, &ndim, jac.data(), det.data());
      EXPECT_TRUE(jac.all_untouched() && det.all_untouched()) << ndim << " " << nel;
    }
  }
}

}  // namespace
