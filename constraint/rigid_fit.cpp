// ebkiki: the weighted least-squares rigid motion that best fits a set of
// point translations, as the matrix gmat = (T'WT)+ T'W. The pseudo-inverse
// comes from an eigen-decomposition and drops the eigenvalues at or below a
// threshold relative to the size of T'WT, so that motions the points do not
// determine (rotation about the line of collinear points, every rotation of
// a single point) receive zero instead of noise.
#include <cmath>
#include <cstddef>

#include "constraint/motions.hpp"
#include "calls/kernel.hpp"
#include "calls/status.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::constraint::kMotions;

// Relative to the sum of the magnitudes of the 21 packed entries of T'WT.
constexpr double kFitRelativeTolerance = 1e-8;

constexpr int kPacked = kMotions * (kMotions + 1) / 2;

}  // namespace

using namespace zunvek;

extern "C" int ebkiki(const int *nrow, const double *tmat, const double *wtmat,
                      double *gmat, int *ierr) noexcept {
  const int m = *nrow;
  const std::ptrdiff_t rows = m;

  // normal(j, i) = sum over l of tmat(l, j) * wtmat(l, i), l ascending.
  double normal[kMotions * kMotions];
  kernel::zero(normal, kMotions * kMotions);
  for (std::ptrdiff_t i = 0; i < kMotions; ++i) {
    for (std::ptrdiff_t j = 0; j < kMotions; ++j) {
      double &entry = normal[j + kMotions * i];
      for (std::ptrdiff_t l = 0; l < rows; ++l) {
        entry = entry + tmat[l + rows * j] * wtmat[l + rows * i];
      }
    }
  }

  // Row j of the lower triangle, columns 1..j: the upper triangle packed by
  // columns, as the eigen-solver reads it. The threshold is taken before
  // the solver destroys the packed copy.
  double packed[kPacked];
  for (int j = 0; j < kMotions; ++j) {
    for (int i = 0; i <= j; ++i) {
      packed[j * (j + 1) / 2 + i] = normal[j + kMotions * i];
    }
  }
  double magnitude = 0.0;
  for (double entry : packed) magnitude = magnitude + std::fabs(entry);
  const double tol = kFitRelativeTolerance * magnitude;

  double values[kMotions];
  double vectors[kMotions * kMotions];
  double work[kMotions * kMotions];
  if (kernel::eigen(kMotions, packed, values, vectors, work, ierr) == 1) {
    return kAbort;
  }

  // scaled(k, i) = d(k) * vectors(i, k); the pseudo-inverse
  // vectors * scaled replaces the normal matrix.
  double scaled[kMotions * kMotions];
  for (int k = 0; k < kMotions; ++k) {
    const double reciprocal =
        std::fabs(values[k]) > tol ? 1.0 / values[k] : 0.0;
    for (int i = 0; i < kMotions; ++i) {
      scaled[k + kMotions * i] = reciprocal * vectors[i + kMotions * k];
    }
  }
  kernel::multiply(kMotions, kMotions, kMotions, vectors, scaled, normal);
  const double *pseudo_inverse = normal;

  // gmat = pseudo_inverse * wtmat', accumulated column j of the
  // pseudo-inverse at a time (outer), over the rows l of wtmat (inner).
  kernel::zero(gmat, kMotions * m);
  for (std::ptrdiff_t j = 0; j < kMotions; ++j) {
    for (std::ptrdiff_t l = 0; l < rows; ++l) {
      const double weight = wtmat[l + rows * j];
      double *column = gmat + kMotions * l;
      for (std::ptrdiff_t r = 0; r < kMotions; ++r) {
        column[r] = column[r] + pseudo_inverse[r + kMotions * j] * weight;
      }
    }
  }
  return kDone;
}
