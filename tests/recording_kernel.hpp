// A host kernel that records which vector routine the element routines call
// and with what count, for the override_* executables that check the table
// moves and zeroing the routines promise. Include it in exactly one source
// of an executable: it defines the kernel symbols there, which the dynamic
// linker then binds in place of the stand-in kernel's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zunvek_elem.h"

namespace zunvek::testing {

struct KernelCall {
  std::string routine;
  int n;
  bool operator==(const KernelCall &o) const { return routine == o.routine && n == o.n; }
};

inline std::vector<KernelCall> recorded_kernel_calls;

}  // namespace zunvek::testing

extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  zunvek::testing::recorded_kernel_calls.push_back({"e_dzero", *n});
  for (int k = 0; k < *n; ++k) x[k * *incx] = 0.0;
}

extern "C" void e_izero(const int *n, int *ix, const int *incx) noexcept {
  zunvek::testing::recorded_kernel_calls.push_back({"e_izero", *n});
  for (int k = 0; k < *n; ++k) ix[k * *incx] = 0;
}

extern "C" void e_dcopy(const int *n, const double *x, const int *incx, double *y,
                        const int *incy) noexcept {
  zunvek::testing::recorded_kernel_calls.push_back({"e_dcopy", *n});
  for (int k = 0; k < *n; ++k) std::memcpy(y + k * *incy, x + k * *incx, sizeof(double));
}

extern "C" void e_icopy(const int *n, const int *ix, const int *incx, int *iy,
                        const int *incy) noexcept {
  zunvek::testing::recorded_kernel_calls.push_back({"e_icopy", *n});
  for (int k = 0; k < *n; ++k) iy[k * *incy] = ix[k * *incx];
}

namespace zunvek::testing {

using KernelCalls = std::vector<KernelCall>;

// The kernel calls of one element-routine call at xi = (0.1, 0.2, 0.3),
// ipt 0, into a result buffer of 128 integers (64 doubles).
inline KernelCalls kernel_calls_of(int (*routine)(int *, int *, const int *, const int *,
                                                  int *, double *, double *, double *,
                                                  void *),
                                   int iopt, int iface, int ncol, int ldres) {
  recorded_kernel_calls.clear();
  int ipt = 0;
  double xi[3] = {0.1, 0.2, 0.3}, wgt = 0.0;
  alignas(8) int res[128] = {};
  EXPECT_EQ(routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt,
                    reinterpret_cast<double *>(res), nullptr),
            0);
  return recorded_kernel_calls;
}

}  // namespace zunvek::testing
