// ebkiwi: the equations of one or more averaging constraint sets. Each set
// ties the motions of its reference point (point 1) to the rigid motion
// fitted to the translations of its averaged points (points 2..npt), taken
// about their weighted centroid. The sets share the rows of ceq, set index
// fastest, and each fills columns 1 up to its own number of equations.
#include <cstddef>
#include <cstdint>

#include "constraint/motions.hpp"
#include "calls/kernel.hpp"
#include "calls/status.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::constraint::kMotions;

// Writes the nonzero entries of the rigid transfer block [I | -[r]x] of r
// into rows first..first+2 (0-based) of the six-column array a with
// leading dimension ld; its zero entries are left as they are.
void put_rigid_transfer(const double r[3], double *a, std::ptrdiff_t ld,
                        std::ptrdiff_t first) noexcept {
  double *row1 = a + first;
  double *row2 = row1 + 1;
  double *row3 = row1 + 2;
  row1[0] = 1.0;
  row1[4 * ld] = r[2];
  row1[5 * ld] = -r[1];
  row2[1 * ld] = 1.0;
  row2[3 * ld] = -r[2];
  row2[5 * ld] = r[0];
  row3[2 * ld] = 1.0;
  row3[3 * ld] = r[1];
  row3[4 * ld] = -r[0];
}

// Release flags of the reference point's six motions: 0 = an equation is
// built. A nonzero pattern selector fixes them: translations x, y and
// rotations about y, z constrained, rotation about x free, translation z
// free only for selector 1.
void motion_flags(const int *irel, std::int64_t selector,
                  int flags[kMotions]) noexcept {
  if (selector == 0) {
    for (int j = 0; j < kMotions; ++j) flags[j] = irel[j];
    return;
  }
  const int z_free = selector == 1 ? 1 : 0;
  const int pattern[kMotions] = {0, 0, z_free, 1, 0, 0};
  for (int j = 0; j < kMotions; ++j) flags[j] = pattern[j];
}

// One set's points and weights, 0-based: xpt(i, c, p) and wpt(i, k), set
// index fastest.
struct SetPoints {
  const double *xpt;
  const double *wpt;
  std::ptrdiff_t sets;
  std::ptrdiff_t set;
  int averaged;  // points 1..averaged; point 0 is the reference point

  double coordinate(int c, int p) const noexcept {
    return xpt[set + sets * (c + 3 * p)];
  }
  double weight(int k) const noexcept { return wpt[set + sets * k]; }
};

// Weights: the averaged points' weights normalised to sum 1 (into wnorm)
// and their weighted centroid. Without averaged points the centroid is the
// origin.
void normalise_weights(const SetPoints &set, double *wnorm,
                       double centroid[3]) noexcept {
  centroid[0] = 0.0;
  centroid[1] = 0.0;
  centroid[2] = 0.0;
  const int averaged = set.averaged;
  if (averaged < 1) return;
  double sum = 0.0;
  for (int k = 0; k < averaged; ++k) sum = sum + set.weight(k);
  const double reciprocal = 1.0 / sum;
  for (int k = 0; k < averaged; ++k) wnorm[k] = set.weight(k) * reciprocal;
  for (int k = 0; k < averaged; ++k) {
    for (int c = 0; c < 3; ++c) {
      centroid[c] = centroid[c] + wnorm[k] * set.coordinate(c, k + 1);
    }
  }
}

// Transfer blocks: tmat (3 averaged x 6, zeroed by the caller) holds each
// averaged point's block about the centroid, wtmat the same rows scaled by
// the point's normalised weight, and transfer (3 x 6) the reference
// point's block; transfer's zero entries are the caller's.
void build_transfer_blocks(const SetPoints &set, const double centroid[3],
                           const double *wnorm, double *tmat, double *wtmat,
                           double transfer[3 * kMotions]) noexcept {
  const int averaged = set.averaged;
  const std::ptrdiff_t rows = 3 * averaged;
  double offset[3];
  for (int c = 0; c < 3; ++c) offset[c] = set.coordinate(c, 0) - centroid[c];

  for (int k = 0; k < averaged; ++k) {
    double r[3];
    for (int c = 0; c < 3; ++c) r[c] = set.coordinate(c, k + 1) - centroid[c];
    put_rigid_transfer(r, tmat, rows, 3 * k);
  }

  zunvek::kernel::copy_words(tmat, wtmat, 18 * averaged);
  for (int k = 0; k < averaged; ++k) {
    for (std::ptrdiff_t col = 0; col < kMotions; ++col) {
      for (std::ptrdiff_t l = 3 * k; l < 3 * k + 3; ++l) {
        wtmat[l + rows * col] = wtmat[l + rows * col] * wnorm[k];
      }
    }
  }

  put_rigid_transfer(offset, transfer, 3, 0);
}

// Where one set's equations go: ceq(set + nset * (dof - 1), q), dof and q
// 1-based.
struct SetEquations {
  double *ceq;
  std::ptrdiff_t sets;
  std::ptrdiff_t set;
  std::ptrdiff_t ld;

  double &coefficient(int dof, int q) const noexcept {
    return ceq[set + sets * (dof - 1) + ld * (q - 1)];
  }
};

// Equations: emat = transfer * gmat is the reference point's translation
// carried by the fit. Equation q is motion j of the reference point minus
// the same motion carried by the fit, translations first, then rotations,
// one for each motion whose flag is 0. Returns the number of translation
// equations in translations and the number of equations.
int write_equations(const SetEquations &out, int averaged,
                    const int flags[kMotions],
                    const double transfer[3 * kMotions], const double *gmat,
                    double *emat, int &translations) noexcept {
  const std::ptrdiff_t rows = 3 * averaged;
  for (std::ptrdiff_t l = 0; l < rows; ++l) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int c = 0; c < kMotions; ++c) {
        sum = sum + transfer[j + 3 * c] * gmat[c + kMotions * l];
      }
      emat[j + 3 * l] = sum;
    }
  }

  int q = 0;
  for (int j = 1; j <= 3; ++j) {
    if (flags[j - 1] != 0) continue;
    ++q;
    out.coefficient(j, q) = 1.0;
    for (int k = 1; k <= averaged; ++k) {
      for (int c = 1; c <= 3; ++c) {
        out.coefficient(6 * k + c, q) =
            -emat[(j - 1) + 3 * (3 * (k - 1) + c - 1)];
      }
    }
  }
  translations = q;
  for (int j = 1; j <= 3; ++j) {
    if (flags[3 + j - 1] != 0) continue;
    ++q;
    out.coefficient(3 + j, q) = 1.0;
    for (int k = 1; k <= averaged; ++k) {
      for (int c = 1; c <= 3; ++c) {
        out.coefficient(6 * k + c, q) =
            -gmat[(3 + j - 1) + kMotions * (3 * (k - 1) + c - 1)];
      }
    }
  }
  return q;
}

}  // namespace

using namespace zunvek;

extern "C" int ebkiwi(const int *nset, const int *npt, const int *irel,
                      const double *xpt, const double *wpt, double *wnorm,
                      double *tmat, double *wtmat, double *gmat, double *emat,
                      const std::int64_t *ipat, int *neqt, int *neqs,
                      double *ceq, int *ierr) noexcept {
  *neqt = 0;
  // The reference point's transfer block: zeroed once, only its nonzero
  // entries rewritten per set.
  double transfer[3 * kMotions];
  kernel::zero(transfer, 3 * kMotions);
  const int sets = *nset;
  if (sets < 1) return kDone;
  const int points = *npt;
  // Without a reference point there is nothing to read; stop before
  // touching any set.
  if (points < 1) return kAbort;

  const std::ptrdiff_t ns = sets;
  const int averaged = points - 1;
  const std::ptrdiff_t ceq_ld = ns * kMotions * points;

  for (std::ptrdiff_t i = 0; i < ns; ++i) {
    const SetPoints set{xpt, wpt, ns, i, averaged};
    int flags[kMotions];
    motion_flags(irel + kMotions * i, ipat[i], flags);

    kernel::zero(tmat, 18 * averaged);
    double centroid[3];
    normalise_weights(set, wnorm, centroid);
    build_transfer_blocks(set, centroid, wnorm, tmat, wtmat, transfer);

    int nrow = 3 * averaged;
    if (ebkiki(&nrow, tmat, wtmat, gmat, ierr) == kAbort) return kAbort;

    int translations = 0;
    const int q = write_equations(SetEquations{ceq, ns, i, ceq_ld}, averaged,
                                  flags, transfer, gmat, emat, translations);
    neqs[i] = translations;
    neqs[ns + i] = q - translations;
    *neqt = *neqt + q;
  }
  return kDone;
}
