// Constraint sets for the averaging-constraint suites: the arrays of
// ebkiwi sized for nset sets of npt points, with ceq and neqs as canaries
// so that every entry the assembly writes can be told from one it leaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/harness.hpp"
#include "zunvek_elem.h"

namespace zunvek::testing {

struct Vec3 {
  double x, y, z;
};

inline Vec3 cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A rigid motion: translation u and small rotation theta about the origin.
struct RigidMotion {
  Vec3 u, theta;
  Vec3 translation_at(const Vec3 &x) const {
    const Vec3 t = cross(theta, x);
    return {u.x + t.x, u.y + t.y, u.z + t.z};
  }
  // The six motions of a point at x: its translation, then theta.
  std::array<double, 6> motions_at(const Vec3 &x) const {
    const Vec3 t = translation_at(x);
    return {t.x, t.y, t.z, theta.x, theta.y, theta.z};
  }
};

class ConstraintSets {
 public:
  ConstraintSets(int nset, int npt)
      : nset_(nset),
        npt_(npt),
        irel(6 * static_cast<std::size_t>(nset), 0),
        ipat(static_cast<std::size_t>(nset), 0),
        xpt(3 * static_cast<std::size_t>(npt * nset), 0.0),
        wpt(static_cast<std::size_t>((npt > 1 ? npt - 1 : 0) * nset), 1.0),
        wnorm(work(1)),
        tmat(work(18)),
        wtmat(work(18)),
        gmat(work(18)),
        emat(work(9)),
        ceq(36 * static_cast<std::size_t>(npt > 0 ? npt * nset : 1)),
        neqs(2 * static_cast<std::size_t>(nset > 0 ? nset : 1)) {}

  int nset() const { return nset_; }
  int npt() const { return npt_; }

  // Point p (1 = the reference point) of set i, both 1-based.
  void set_point(int i, int p, const Vec3 &x) {
    xpt[index(i, 0, p)] = x.x;
    xpt[index(i, 1, p)] = x.y;
    xpt[index(i, 2, p)] = x.z;
  }
  Vec3 point(int i, int p) const {
    return {xpt[index(i, 0, p)], xpt[index(i, 1, p)], xpt[index(i, 2, p)]};
  }
  void set_weight(int i, int k, double w) {
    wpt[static_cast<std::size_t>((i - 1) + nset_ * (k - 1))] = w;
  }
  void set_flags(int i, const std::array<int, 6> &flags) {
    for (int j = 0; j < 6; ++j) irel[static_cast<std::size_t>(6 * (i - 1) + j)] = flags[j];
  }

  int assemble() {
    return ebkiwi(&nset_, &npt_, irel.data(), xpt.data(), wpt.data(),
                  wnorm.data(), tmat.data(), wtmat.data(), gmat.data(),
                  emat.data(), ipat.data(), &neqt, neqs.data(),
                  ceq.as_doubles(), &ierr);
  }

  // Entry of ceq for degree of freedom dof = 6(p-1) + j of set i in its
  // equation q, all 1-based.
  std::size_t ceq_index(int i, int dof, int q) const {
    const std::size_t ld = 6 * static_cast<std::size_t>(npt_ * nset_);
    return static_cast<std::size_t>((i - 1) + nset_ * (dof - 1)) +
           ld * static_cast<std::size_t>(q - 1);
  }
  double coefficient(int i, int dof, int q) const { return ceq[ceq_index(i, dof, q)]; }
  bool written(int i, int dof, int q) const { return !ceq.untouched(ceq_index(i, dof, q)); }
  // A written coefficient, or 0 for one the assembly left alone (the caller
  // of ebkiwi zeroes ceq).
  double value(int i, int dof, int q) const {
    return written(i, dof, q) ? coefficient(i, dof, q) : 0.0;
  }

  // Residual of equation q of set i when every point of the set moves
  // rigidly by `motion` (the averaged points' rotations are left out: they
  // carry no coefficient).
  double residual(int i, int q, const RigidMotion &motion) const {
    double sum = 0.0;
    const auto reference = motion.motions_at(point(i, 1));
    for (int j = 1; j <= 6; ++j) sum += value(i, j, q) * reference[j - 1];
    for (int p = 2; p <= npt_; ++p) {
      const Vec3 t = motion.translation_at(point(i, p));
      const double u[3] = {t.x, t.y, t.z};
      for (int c = 1; c <= 3; ++c) sum += value(i, 6 * (p - 1) + c, q) * u[c - 1];
    }
    return sum;
  }

 private:
  std::size_t index(int i, int c, int p) const {
    return static_cast<std::size_t>((i - 1) + nset_ * c + 3 * nset_ * (p - 1));
  }
  std::vector<double> work(int per_point) const {
    return std::vector<double>(
        static_cast<std::size_t>(per_point * (npt_ > 1 ? npt_ - 1 : 1)), 0.0);
  }

  int nset_;
  int npt_;

 public:
  std::vector<int> irel;
  std::vector<std::int64_t> ipat;
  std::vector<double> xpt, wpt, wnorm, tmat, wtmat, gmat, emat;
  DoubleCanary ceq;
  IntCanary neqs;
  int neqt = -1;
  int ierr = 0;
};

// Reference point (0, 0, 1) above four points in a cross in the plane z = 0.
inline void put_cross(ConstraintSets &sets, int i) {
  sets.set_point(i, 1, {0.0, 0.0, 1.0});
  sets.set_point(i, 2, {1.0, 0.0, 0.0});
  sets.set_point(i, 3, {-1.0, 0.0, 0.0});
  sets.set_point(i, 4, {0.0, 1.0, 0.0});
  sets.set_point(i, 5, {0.0, -1.0, 0.0});
}

// Points scattered in a box away from the origin, weights in [0.2, 3].
inline void put_random(ConstraintSets &sets, int i, std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
  std::uniform_real_distribution<double> weight(0.2, 3.0);
  const Vec3 centre{5.0, -3.0, 1.5};
  for (int p = 1; p <= sets.npt(); ++p) {
    sets.set_point(i, p, {centre.x + coordinate(rng), centre.y + coordinate(rng),
                          centre.z + coordinate(rng)});
  }
  for (int k = 1; k < sets.npt(); ++k) sets.set_weight(i, k, weight(rng));
}

inline RigidMotion random_motion(std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_real_distribution<double> theta(-0.1, 0.1);
  return {{u(rng), u(rng), u(rng)}, {theta(rng), theta(rng), theta(rng)}};
}

}  // namespace zunvek::testing
