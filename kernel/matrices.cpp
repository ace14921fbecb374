// Small dense matrices for the stand-in kernel: inversion and the symmetric
// eigen-problem through LAPACK, the product as a plain loop.
#include "zunvek_kernel.h"

#include <cstddef>
#include <new>

extern "C" {
// LAPACK, Fortran calling convention (hidden character lengths last).
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv,
             int *info);
void dgetri_(const int *n, double *a, const int *lda, const int *ipiv,
             double *work, const int *lwork, int *info);
void dspev_(const char *jobz, const char *uplo, const int *n, double *ap,
            double *w, double *z, const int *ldz, double *work, int *info,
            std::size_t jobz_len, std::size_t uplo_len);
}

namespace {

// Scratch for dgetrf/dgetri. Small orders (the element library passes at
// most 9) use the stack; larger ones the free store.
constexpr int kStackOrder = 64;

struct InversionScratch {
  int ipiv_stack[kStackOrder];
  double work_stack[kStackOrder * kStackOrder];
  int *ipiv = ipiv_stack;
  double *work = work_stack;
  int lwork = kStackOrder * kStackOrder;
  bool owned = false;

  bool reserve(int n) {
    if (n <= kStackOrder) return true;
    ipiv = new (std::nothrow) int[static_cast<std::size_t>(n)];
    work = new (std::nothrow) double[static_cast<std::size_t>(n) * 64];
    owned = true;
    lwork = n * 64;
    return ipiv != nullptr && work != nullptr;
  }
  ~InversionScratch() {
    if (owned) {
      delete[] ipiv;
      delete[] work;
    }
  }
};

}  // namespace

extern "C" void eaxinv(const int * /*mode*/, const int *n, const int *lda,
                       double *d, int *m, double *a) noexcept {
  const int order = *n;
  *d = 0.0;
  *m = 0;
  if (order <= 0) return;
  InversionScratch scratch;
  if (!scratch.reserve(order)) {
    *m = -1;
    return;
  }
  int info = 0;
  dgetrf_(&order, &order, a, lda, scratch.ipiv, &info);
  if (info != 0) {
    // Exactly singular: A holds the LU factors; the info says so.
    *m = info;
    return;
  }
  double det = 1.0;
  const std::ptrdiff_t ld = *lda;
  for (int i = 0; i < order; ++i) {
    det = det * a[i + i * ld];
    if (scratch.ipiv[i] != i + 1) det = -det;
  }
  dgetri_(&order, a, lda, scratch.ipiv, scratch.work, &scratch.lwork, &info);
  *d = det;
  *m = info;
}

extern "C" void eaxmmp(const int *l, const int *m, const int *n,
                       const double *a, const double *b, double *c) noexcept {
  const std::ptrdiff_t rows = *l;
  const std::ptrdiff_t inner = *m;
  const std::ptrdiff_t cols = *n;
  for (std::ptrdiff_t j = 0; j < cols; ++j) {
    for (std::ptrdiff_t i = 0; i < rows; ++i) {
      double sum = 0.0;
      for (std::ptrdiff_t k = 0; k < inner; ++k) {
        sum = sum + a[i + k * rows] * b[k + j * inner];
      }
      c[i + j * rows] = sum;
    }
  }
}

extern "C" int eaxeig(const int *n, const int * /*mode*/, double *p,
                      double *lam, double *v, double *work,
                      int *ierr) noexcept {
  const int order = *n;
  if (order <= 0) return 0;
  int info = 0;
  const char jobz = 'V';
  const char uplo = 'U';
  dspev_(&jobz, &uplo, &order, p, lam, v, &order, work, &info, 1, 1);
  if (info != 0) {
    *ierr = info;
    return 1;
  }
  return 0;
}
