// Kernel calls with the by-address arguments filled in. The kernel is
// reached through the dynamic linker: these wrappers only spare every caller
// the local variables for counts and increments.
#pragma once

#include "zunvek_kernel.h"

namespace zunvek::kernel {

// The increment 1 at a fixed address, so that a call needs no store for it.
inline constexpr int kUnitIncrement = 1;

inline void zero(double *x, int n) noexcept {
  const int one = 1;
  e_dzero(&n, x, &one);
}

inline void zero_ints(int *x, int n) noexcept {
  const int one = 1;
  e_izero(&n, x, &one);
}

// Copies n 8-byte words (doubles, or pairs of 32-bit integers).
inline void copy_words(const void *from, void *to, int n) noexcept {
  const int one = 1;
  e_dcopy(&n, static_cast<const double *>(from), &one,
          static_cast<double *>(to), &one);
}

inline void copy_ints(const int *from, int *to, int n) noexcept {
  const int one = 1;
  e_icopy(&n, from, &one, to, &one);
}

inline void axpy(int n, double a, const double *x, double *y) noexcept {
  e_daxpy(&n, &a, x, &kUnitIncrement, y, &kUnitIncrement);
}

// The same with the count and the scalar passed where they already are: a
// loop of updates then writes nothing before each call, and the kernel's
// first reads do not wait for such writes.
inline void axpy_at(const int *n, const double *a, const double *x, double *y) noexcept {
  e_daxpy(n, a, x, &kUnitIncrement, y, &kUnitIncrement);
}

// C (l x n, leading dimension l) := A (l x m, ld l) * B (m x n, ld m).
inline void multiply(int l, int m, int n, const double *a, const double *b,
                     double *c) noexcept {
  eaxmmp(&l, &m, &n, a, b, c);
}

// Inverts the n x n matrix a (leading dimension n) in place. The kernel's
// two scalar outputs and its outcome are not read: callers that need to
// know about singularity test the matrix themselves.
inline void invert(int n, double *a) noexcept {
  const int mode = 1;
  double scalar = 0.0;
  int info = 0;
  eaxinv(&mode, &n, &n, &scalar, &info, a);
}

// Eigenvalues and orthonormal eigenvectors (columns, leading dimension n)
// of the symmetric matrix whose upper triangle is packed by columns in
// `packed` (destroyed). Returns the kernel's result: 1 = failure, with
// *ierr set.
inline int eigen(int n, double *packed, double *values, double *vectors,
                 double *work, int *ierr) noexcept {
  const int mode = 1;
  return eaxeig(&n, &mode, packed, values, vectors, work, ierr);
}

}  // namespace zunvek::kernel
