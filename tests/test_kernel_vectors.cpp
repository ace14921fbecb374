// The stand-in kernel's vector routines keep the element-wise contracts in
// their register loops: e_daxpy gives the bits of y(k) := y(k) + a*x(k), k
// ascending, for every length (whole steps, single registers and the
// entries left over), any alignment, any increments and overlapping
// vectors; e_dzero and e_dcopy move exact words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/harness.hpp"
#include "zunvek_kernel.h"

namespace {

using zunvek::testing::same_bits;

// The definition, one entry after the other, on one array that holds both
// vectors (so that overlapping calls can be stated too).
void axpy_by_definition(int n, double a, std::vector<double> &store, std::ptrdiff_t x0,
                        int incx, std::ptrdiff_t y0, int incy) {
  for (int k = 0; k < n; ++k) {
    double &y = store[y0 + static_cast<std::ptrdiff_t>(k) * incy];
    y = y + a * store[x0 + static_cast<std::ptrdiff_t>(k) * incx];
  }
}

std::vector<double> random_values(std::size_t count, std::mt19937 &random) {
  std::uniform_real_distribution<double> value(-4.0, 4.0);
  std::vector<double> out(count);
  for (double &v : out) v = value(random);
  return out;
}

int mismatches(const std::vector<double> &a, const std::vector<double> &b) {
  int count = 0;
  for (std::size_t q = 0; q < a.size(); ++q) count += !same_bits(a[q], b[q]);
  return count;
}

TEST(KernelAxpy, UnitIncrementsGiveTheElementWiseBitsForEveryLengthAndAlignment) {
  std::mt19937 random(5);
  const double a = -0.3718281828459045;
  for (int n = 0; n <= 70; ++n) {
    for (std::ptrdiff_t shift = 0; shift < 4; ++shift) {
      SCOPED_TRACE("n " + std::to_string(n) + ", shift " + std::to_string(shift));
      std::vector<double> store = random_values(2 * 80 + 8, random);
      std::vector<double> expected = store;
      const std::ptrdiff_t x0 = shift, y0 = 90 + 3 - shift;
      axpy_by_definition(n, a, expected, x0, 1, y0, 1);
      const int one = 1;
      e_daxpy(&n, &a, store.data() + x0, &one, store.data() + y0, &one);
      EXPECT_EQ(mismatches(store, expected), 0);
    }
  }
}

TEST(KernelAxpy, OverlappingVectorsFollowTheElementWiseOrder) {
  // y a few entries after x reads entries the same call has just updated;
  // y before x, or y = x, reads only entries not yet updated.
  std::mt19937 random(6);
  const double a = 1.25;
  const int one = 1;
  for (int n : {5, 16, 17, 40, 64}) {
    for (std::ptrdiff_t gap = -20; gap <= 20; ++gap) {
      SCOPED_TRACE("n " + std::to_string(n) + ", y - x = " + std::to_string(gap));
      std::vector<double> store = random_values(200, random);
      std::vector<double> expected = store;
      const std::ptrdiff_t x0 = 60, y0 = 60 + gap;
      axpy_by_definition(n, a, expected, x0, 1, y0, 1);
      e_daxpy(&n, &a, store.data() + x0, &one, store.data() + y0, &one);
      EXPECT_EQ(mismatches(store, expected), 0);
    }
  }
}

TEST(KernelAxpy, OtherIncrementsAndEmptyCounts) {
  std::mt19937 random(7);
  const double a = 0.5;
  const struct {
    int n, incx, incy;
  } cases[] = {{9, 2, 1}, {9, 1, 3}, {7, -1, 1}, {7, 1, -2}, {6, 0, 1}, {0, 1, 1}, {-3, 1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + ", incx " + std::to_string(c.incx) + ", incy " +
                 std::to_string(c.incy));
    std::vector<double> store = random_values(100, random);
    std::vector<double> expected = store;
    // Negative increments step backwards from the first entry given.
    const std::ptrdiff_t x0 = 30, y0 = 70;
    axpy_by_definition(c.n, a, expected, x0, c.incx, y0, c.incy);
    e_daxpy(&c.n, &a, store.data() + x0, &c.incx, store.data() + y0, &c.incy);
    EXPECT_EQ(mismatches(store, expected), 0);
  }
}

TEST(KernelAxpy, SpecialValuesPassThroughUnchanged) {
  // Products and sums are IEEE operations: -0, infinities, NaN and
  // subnormals come out as the element-wise loop gives them.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x = {-0.0, 0.0, inf, -inf, nan, 4.9e-324, 1e308, -1e-310, 3.0, 2.0, 1.0, 0.0};
  std::vector<double> y = {0.0, -0.0, 1.0, inf, 2.0, 4.9e-324, 1e308, 1e-310, -inf, nan, -0.0, -0.0};
  for (double a : {-0.0, 1.0, -2.0, 1e300}) {
    std::vector<double> store = x;
    store.insert(store.end(), y.begin(), y.end());
    std::vector<double> expected = store;
    const int n = static_cast<int>(x.size()), one = 1;
    axpy_by_definition(n, a, expected, 0, 1, n, 1);
    e_daxpy(&n, &a, store.data(), &one, store.data() + n, &one);
    EXPECT_EQ(mismatches(store, expected), 0) << "a = " << a;
  }
}

TEST(KernelZeroAndCopy, WordsAreWrittenAndMovedExactly) {
  // Zeroing writes +0 words exactly where asked; copying moves any 8-byte
  // pattern (pairs of integers, signalling NaN) as it is, also between
  // overlapping ranges (as through a temporary).
  std::vector<std::uint64_t> words(40);
  for (std::size_t q = 0; q < words.size(); ++q) words[q] = 0x7ff4000000000000ULL + 0x1111 * q;
  std::vector<double> doubles(words.size());
  std::memcpy(doubles.data(), words.data(), words.size() * sizeof(double));

  std::vector<double> zeroed = doubles;
  const int n = 13, one = 1, two = 2;
  e_dzero(&n, zeroed.data() + 3, &one);
  for (std::size_t q = 0; q < zeroed.size(); ++q) {
    const bool inside = q >= 3 && q < 16;
    EXPECT_TRUE(same_bits(zeroed[q], inside ? 0.0 : doubles[q])) << q;
  }
  zeroed = doubles;
  e_dzero(&n, zeroed.data(), &two);
  for (std::size_t q = 0; q < zeroed.size(); ++q) {
    const bool inside = q % 2 == 0 && q < 26;
    EXPECT_TRUE(same_bits(zeroed[q], inside ? 0.0 : doubles[q])) << q;
  }

  std::vector<double> copied(words.size(), 1.0);
  e_dcopy(&n, doubles.data() + 1, &one, copied.data() + 2, &one);
  for (int k = 0; k < n; ++k) EXPECT_TRUE(same_bits(copied[2 + k], doubles[1 + k])) << k;
  EXPECT_TRUE(same_bits(copied[1], 1.0));
  EXPECT_TRUE(same_bits(copied[2 + n], 1.0));

  std::vector<double> shifted = doubles;
  e_dcopy(&n, shifted.data(), &one, shifted.data() + 3, &one);
  for (int k = 0; k < n; ++k) EXPECT_TRUE(same_bits(shifted[3 + k], doubles[k])) << k;
}

}  // namespace
