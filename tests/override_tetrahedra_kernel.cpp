// A host kernel sees the tetrahedra move their tables with the routines and
// counts it was promised: the face table as 8-byte words (e_dcopy, which a
// host keeps bit-exact), the flags through e_izero or e_icopy, and the
// zeroing for a face or an edge through e_dzero over ldres x ncol.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zunvek_elem.h"

namespace {

struct KernelCall {
  std::string routine;
  int n;
  bool operator==(const KernelCall &o) const { return routine == o.routine && n == o.n; }
};

std::vector<KernelCall> calls;

}  // namespace

extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  calls.push_back({"e_dzero", *n});
  for (int k = 0; k < *n; ++k) x[k * *incx] = 0.0;
}

extern "C" void e_izero(const int *n, int *ix, const int *incx) noexcept {
  calls.push_back({"e_izero", *n});
  for (int k = 0; k < *n; ++k) ix[k * *incx] = 0;
}

extern "C" void e_dcopy(const int *n, const double *x, const int *incx, double *y,
                        const int *incy) noexcept {
  calls.push_back({"e_dcopy", *n});
  for (int k = 0; k < *n; ++k) std::memcpy(y + k * *incy, x + k * *incx, sizeof(double));
}

extern "C" void e_icopy(const int *n, const int *ix, const int *incx, int *iy,
                        const int *incy) noexcept {
  calls.push_back({"e_icopy", *n});
  for (int k = 0; k < *n; ++k) iy[k * *incy] = ix[k * *incx];
}

namespace {

using Routine = int (*)(int *, int *, const int *, const int *, int *, double *,
                        double *, double *, void *);

std::vector<KernelCall> kernel_calls_of(Routine routine, int iopt, int iface, int ncol,
                                        int ldres) {
  calls.clear();
  int ipt = 0;
  double xi[3] = {0.1, 0.2, 0.3}, wgt = 0.0;
  alignas(8) int res[64] = {};
  EXPECT_EQ(routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt,
                    reinterpret_cast<double *>(res), nullptr),
            0);
  return calls;
}

TEST(HostKernel, TetrahedraMoveTheirTablesAsPromised) {
  using V = std::vector<KernelCall>;
  EXPECT_EQ(kernel_calls_of(ebte4, EBOPT_FACES, 0, 4, 2), (V{{"e_dcopy", 6}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FACES, 0, 10, 2), (V{{"e_dcopy", 12}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FACES, 0, 10, 3), V{});
  EXPECT_EQ(kernel_calls_of(ebte4, EBOPT_FLAGS, 0, 5, 1), (V{{"e_izero", 5}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FLAGS, 0, 3, 1), (V{{"e_icopy", 10}}));
  EXPECT_EQ(kernel_calls_of(ebte10, EBOPT_FLAGS, 2, 3, 4),
            (V{{"e_dzero", 12}, {"e_icopy", 10}}));
  EXPECT_EQ(kernel_calls_of(ebte4, EBOPT_FACES, -1, 5, 2),
            (V{{"e_dzero", 10}, {"e_dcopy", 6}}));
}

}  // namespace
