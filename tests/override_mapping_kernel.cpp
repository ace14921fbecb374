// A host that brings its own vector and inversion routines: the mapping
// routines reach them through the dynamic linker and use them exactly as a
// kernel may expect. The Jacobian is the zeroing followed by one vector
// update per (node, global coordinate, natural coordinate), node outermost;
// orders 4 to 9 hand the kernel one contiguous matrix per element, never an
// all-zero one, and copy back what it returns.
#include <gtest/gtest.h>

#include <vector>

#include "tests/harness.hpp"
#include "tests/mapping_support.hpp"

namespace {

// The addresses are kept only to be compared with the expected array positions; the factor is
// copied by value when the call arrives.
struct Update {
  int n, incx, incy;
  double a;
  const double *x;
  double *y;
};
struct Zeroing {
  int n, inc;
  double *x;
};
// The matrix is a copy of the input, since the routine below overwrites its argument in place.
struct Inversion {
  int mode, n, lda;
  std::vector<double> matrix;
};

std::vector<Update> updates;
std::vector<Zeroing> zeroings;
std::vector<Inversion> inversions;

// The records are shared by all tests in this executable, so each test calls this right before the
// routine it checks; otherwise counts and call indices would include earlier calls.
void forget() {
  updates.clear();
  zeroings.clear();
  inversions.clear();
}

}  // namespace

// Records the call and still does the zeroing, so the caller goes on with valid data.
extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  zeroings.push_back({*n, *incx, x});
  for (int k = 0; k < *n; ++k) x[k * *incx] = 0.0;
}

extern "C" void e_daxpy(const int *n, const double *a, const double *x,
                        const int *incx, double *y, const int *incy) noexcept {
  updates.push_back({*n, *incx, *incy, *a, x, y});
  for (int k = 0; k < *n; ++k) y[k * *incy] = y[k * *incy] + *a * x[k * *incx];
}

// Not an inversion: writes a pattern that shows where each entry lands.
extern "C" void eaxinv(const int *mode, const int *n, const int *lda, double *d,
                       int *m, double *a) noexcept {
  // The copy has to be taken before the loop below overwrites a. It reads n * n consecutive
  // entries, which matches the matrix only when lda equals n; the test checks that.
  inversions.push_back({*mode, *n, *lda, std::vector<double>(a, a + *n * *n)});
  *d = 123.0;
  *m = 456;
  // This call is already recorded, so the first one writes 1000, 1001, ... and the second 2000,
  // 2001, ... With at most 81 entries (order 9) the two ranges cannot overlap.
  for (int q = 0; q < *n * *n; ++q) a[q] = 1000.0 * static_cast<double>(inversions.size()) + q;
}

namespace {

using namespace zunvek::testing;

TEST(HostKernel, AssemblyIsZeroingThenUpdatesInNodeCoordinateOrder) {
  const int nel = 5, ndim = 3, nnode = 4;
  Coordinates coor(nel, nnode);
  for (std::size_t q = 0; q < coor.values.size(); ++q) coor.values[q] = 0.5 * q;
  std::vector<double> dnat(ndim * nnode);
  // The twelve factors run from -1.0 to 1.75 and include 0.0 at q = 4 (node 2, second natural
  // coordinate), so an update with a zero factor is expected as a call too.
  for (std::size_t q = 0; q < dnat.size(); ++q) dnat[q] = 0.25 * q - 1.0;
  std::vector<double> jac(nel * ndim * ndim);
  forget();
  ebuja0(&nel, &ndim, &nnode, coor.values.data(), dnat.data(), jac.data());
  ASSERT_EQ(zeroings.size(), 1u);
  EXPECT_EQ(zeroings[0].n, nel * ndim * ndim);
  EXPECT_EQ(zeroings[0].inc, 1);
  EXPECT_EQ(zeroings[0].x, jac.data());
  // Fatal on a mismatch, because the loop below indexes updates up to 4 * 3 * 3 = 36 entries.
  ASSERT_EQ(updates.size(), static_cast<std::size_t>(nnode * ndim * ndim));
  std::size_t call = 0;
  for (int k = 1; k <= nnode; ++k)
    for (int j = 1; j <= ndim; ++j)
      for (int i = 1; i <= ndim; ++i, ++call) {
        const Update &u = updates[call];
        EXPECT_EQ(u.n, nel) << call;
        EXPECT_EQ(u.incx, 1) << call;
        EXPECT_EQ(u.incy, 1) << call;
        EXPECT_EQ(u.a, dnat[(i - 1) + (k - 1) * ndim]) << call;
        EXPECT_EQ(u.x, &coor.at(1, j, k)) << call;
        EXPECT_EQ(u.y, &jac[block_at(nel, ndim, 1, i, j)]) << call;
      }
}

TEST(HostKernel, PositionZeroesThreeColumnsFirst) {
  const int nel = 4, nnode = 2;
  Coordinates coor(nel, nnode);
  const std::vector<double> shp = {0.5, 0.5};
  std::vector<double> pos(3 * nel);
  forget();
  ebux(&nel, &nnode, coor.values.data(), shp.data(), pos.data());
  ASSERT_EQ(zeroings.size(), 1u);
  EXPECT_EQ(zeroings[0].n, 3 * nel);
  EXPECT_EQ(zeroings[0].inc, 1);
  EXPECT_EQ(zeroings[0].x, pos.data());
}

TEST(HostKernel, KernelOrdersGetOneContiguousMatrixPerElement) {
  for (int ndim = 4; ndim <= 9; ++ndim) {
    SCOPED_TRACE("order " + std::to_string(ndim));
    const int nel = 3, entries = ndim * ndim;
    std::vector<double> jac(static_cast<std::size_t>(nel) * entries);
    // The element index runs fastest, so entry q of element e lies at (e - 1) + q * nel. Element 2
    // mixes 0.0 and -0.0, which both have to count as zero.
    for (int e = 1; e <= nel; ++e)
      for (int q = 0; q < entries; ++q)
        jac[(e - 1) + q * nel] = e == 2 ? (q % 2 ? -0.0 : 0.0) : 10.0 * e + q;
    const std::vector<double> before = jac;
    DoubleCanary det(nel);
    forget();
    ebuinj(&nel, &ndim, jac.data(), det.data());
    // The kernel stores 123.0 as its determinant, yet for these orders none of it may reach det.
    EXPECT_TRUE(det.all_untouched());
    ASSERT_EQ(inversions.size(), 2u) << "the all-zero element is not handed on";
    for (int call = 0; call < 2; ++call) {
      // Element 2 is skipped, so the second recorded call belongs to element 3.
      const int e = call == 0 ? 1 : 3;
      EXPECT_EQ(inversions[call].mode, 1);
      EXPECT_EQ(inversions[call].n, ndim);
      EXPECT_EQ(inversions[call].lda, ndim);
      for (int q = 0; q < entries; ++q) {
        EXPECT_EQ(inversions[call].matrix[q], before[(e - 1) + q * nel]) << q;
        EXPECT_EQ(jac[(e - 1) + q * nel], 1000.0 * (call + 1) + q) << q;
      }
    }
    // Compared bit by bit because -0.0 == 0.0 would hide a lost sign in the all-zero element.
    for (int q = 0; q < entries; ++q) EXPECT_TRUE(same_bits(jac[1 + q * nel], before[1 + q * nel]));
  }
}

}  // namespace
