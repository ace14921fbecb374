#include "element_stiffness.hpp"

#include <algorithm>

namespace elasticity {

StiffnessKernel::StiffnessKernel(const ElementType &type, const Material &material)
    : type_(type), material_(material), points_(host_common::rule_points(type)) {}

void StiffnessKernel::compute(const double *coor, std::size_t nel, BlockStiffness &out) {
  const int nnode = type_.nodes, ndim = 3, n = static_cast<int>(nel);
  const std::size_t pairs = BlockStiffness::pair(0, nnode);
  out.nel = nel;
  out.nnode = nnode;
  out.values.assign(9 * pairs * nel, 0.0);
  dglob_.resize(nel * 3 * static_cast<std::size_t>(nnode));
  jac_.resize(9 * nel);
  det_.resize(nel);
  lw_.resize(nel);
  mw_.resize(nel);
  const double lambda = material_.lambda(), mu = material_.mu();
  std::vector<char> bad(nel, 0);
  for (const PointData &p : points_) {
    ebudnx(&n, &ndim, &nnode, &nnode, coor, p.dnat.data(), dglob_.data(), jac_.data(),
           det_.data());
    for (std::size_t e = 0; e < nel; ++e) {
      const double w = p.weight * det_[e];
      if (!(det_[e] > 0.0)) bad[e] = 1;
      lw_[e] = lambda * w;
      mw_[e] = mu * w;
    }
    // dglob(e, i, k) at e + i nel + 3 k nel.
    for (int b = 0; b < nnode; ++b) {
      const double *gb = &dglob_[3 * nel * static_cast<std::size_t>(b)];
      for (int a = 0; a <= b; ++a) {
        const double *ga = &dglob_[3 * nel * static_cast<std::size_t>(a)];
        double *k = &out.values[9 * BlockStiffness::pair(a, b) * nel];
        for (std::size_t e = 0; e < nel; ++e) {
          const double a0 = ga[e], a1 = ga[e + nel], a2 = ga[e + 2 * nel];
          const double b0 = gb[e], b1 = gb[e + nel], b2 = gb[e + 2 * nel];
          const double l = lw_[e], m = mw_[e];
          const double dot = m * (a0 * b0 + a1 * b1 + a2 * b2);
          // K(i, j) = lambda a_i b_j + mu a_j b_i + mu (a . b) delta_ij
          k[e] += l * a0 * b0 + m * a0 * b0 + dot;
          k[e + nel] += l * a1 * b0 + m * a0 * b1;
          k[e + 2 * nel] += l * a2 * b0 + m * a0 * b2;
          k[e + 3 * nel] += l * a0 * b1 + m * a1 * b0;
          k[e + 4 * nel] += l * a1 * b1 + m * a1 * b1 + dot;
          k[e + 5 * nel] += l * a2 * b1 + m * a1 * b2;
          k[e + 6 * nel] += l * a0 * b2 + m * a2 * b0;
          k[e + 7 * nel] += l * a1 * b2 + m * a2 * b1;
          k[e + 8 * nel] += l * a2 * b2 + m * a2 * b2 + dot;
        }
      }
    }
  }
  inverted_ += static_cast<std::size_t>(std::count(bad.begin(), bad.end(), 1));
}

}  // namespace elasticity
