#include "element_stiffness.hpp"

#include <algorithm>

namespace elasticity {

StiffnessKernel::StiffnessKernel(const ElementType &type, const Material &material)
    : type_(type), material_(material), points_(host_common::rule_points(type)) {}

void StiffnessKernel::derivatives(const double *coor, std::size_t nel) {
  const int nnode = type_.nodes, ndim = 3, n = static_cast<int>(nel);
  const std::size_t points = points_.size(), per_point = nel * 3 * static_cast<std::size_t>(nnode);
  nel_ = nel;
  dglob_.resize(points * per_point);
  jac_.resize(9 * nel);
  det_.resize(nel);
  lw_.resize(points * nel);
  mw_.resize(points * nel);
  const double lambda = material_.lambda(), mu = material_.mu();
  std::vector<char> bad(nel, 0);
  for (std::size_t q = 0; q < points; ++q) {
    const PointData &p = points_[q];
    ebudnx(&n, &ndim, &nnode, &nnode, coor, p.dnat.data(), &dglob_[q * per_point], jac_.data(),
           det_.data());
    for (std::size_t e = 0; e < nel; ++e) {
      const double w = p.weight * det_[e];
      if (!(det_[e] > 0.0)) bad[e] = 1;
      lw_[q * nel + e] = lambda * w;
      mw_[q * nel + e] = mu * w;
    }
  }
  inverted_ += static_cast<std::size_t>(std::count(bad.begin(), bad.end(), 1));
}

namespace {

struct PairSums {
  std::size_t nel, per_point, points;
  const double *dglob, *lw, *mw;
};

// The nine entries of node pair (a, b) for elements e0 .. e0 + W - 1,
// summed over the points, written to k(e, ij) at ij + e stride. W elements
// side by side: the compiler keeps the nine sums in vector registers.
#if defined(__GNUC__)
#define ELASTICITY_INLINE inline __attribute__((always_inline))
#else
#define ELASTICITY_INLINE inline
#endif

template <std::size_t W>
ELASTICITY_INLINE void pair_entries(const PairSums &s, int a, int b, std::size_t e0,
                                    std::size_t stride, double *k) {
  double sum[9][W] = {};
  const std::size_t nel = s.nel;
  for (std::size_t q = 0; q < s.points; ++q) {
    // dglob(e, i, k) at e + i nel + 3 k nel.
    const double *ga = s.dglob + q * s.per_point + 3 * nel * static_cast<std::size_t>(a) + e0;
    const double *gb = s.dglob + q * s.per_point + 3 * nel * static_cast<std::size_t>(b) + e0;
    const double *lw = s.lw + q * nel + e0, *mw = s.mw + q * nel + e0;
    for (std::size_t t = 0; t < W; ++t) {
      const double a0 = ga[t], a1 = ga[t + nel], a2 = ga[t + 2 * nel];
      const double b0 = gb[t], b1 = gb[t + nel], b2 = gb[t + 2 * nel];
      const double l = lw[t], m = mw[t];
      const double dot = m * (a0 * b0 + a1 * b1 + a2 * b2);
      // K(i, j) = lambda a_i b_j + mu a_j b_i + mu (a . b) delta_ij
      sum[0][t] += l * a0 * b0 + m * a0 * b0 + dot;
      sum[1][t] += l * a1 * b0 + m * a0 * b1;
      sum[2][t] += l * a2 * b0 + m * a0 * b2;
      sum[3][t] += l * a0 * b1 + m * a1 * b0;
      sum[4][t] += l * a1 * b1 + m * a1 * b1 + dot;
      sum[5][t] += l * a2 * b1 + m * a1 * b2;
      sum[6][t] += l * a0 * b2 + m * a2 * b0;
      sum[7][t] += l * a1 * b2 + m * a2 * b1;
      sum[8][t] += l * a2 * b2 + m * a2 * b2 + dot;
    }
  }
  for (std::size_t ij = 0; ij < 9; ++ij)
    for (std::size_t t = 0; t < W; ++t) k[ij + (e0 + t) * stride] = sum[ij][t];
}

constexpr std::size_t kSideBySide = 8;

// The whole block, kSideBySide elements at a time (the rest one by one),
// every pair of each before the next: their derivatives stay in cache.
// Built for the widest vectors the CPU has where the compiler can choose
// at load time; no variant contracts a multiply and an add, so all give
// the same bits.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void block_entries(const PairSums &s, int nnode, double *values) {
  const std::size_t stride = 9 * BlockStiffness::pair(0, nnode);
  std::size_t e0 = 0;
  for (; e0 + kSideBySide <= s.nel; e0 += kSideBySide)
    for (int b = 0; b < nnode; ++b)
      for (int a = 0; a <= b; ++a)
        pair_entries<kSideBySide>(s, a, b, e0, stride, &values[9 * BlockStiffness::pair(a, b)]);
  for (; e0 < s.nel; ++e0)
    for (int b = 0; b < nnode; ++b)
      for (int a = 0; a <= b; ++a)
        pair_entries<1>(s, a, b, e0, stride, &values[9 * BlockStiffness::pair(a, b)]);
}

}  // namespace

void StiffnessKernel::stiffness(BlockStiffness &out) const {
  const int nnode = type_.nodes;
  out.nel = nel_;
  out.nnode = nnode;
  out.values.resize(9 * BlockStiffness::pair(0, nnode) * nel_);
  const PairSums s{nel_, nel_ * 3 * static_cast<std::size_t>(nnode), points_.size(),
                   dglob_.data(), lw_.data(), mw_.data()};
  block_entries(s, nnode, out.values.data());
}

}  // namespace elasticity
