// Random affine maps x = A xi + b of real element tables: the Jacobian is
// A transposed, the determinant det A, the global derivatives reproduce the
// coordinate functions, and the point lands at A xi + b. Every table of
// mapping_tables() runs; a new element routine is one more entry there.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/mapping_support.hpp"

namespace {

using namespace zunvek::testing;

struct AffineMap {
  int ndim;
  std::vector<double> a;  // (ndim, ndim): a[(c-1) + (i-1)*ndim] = A(c, i)
  double b[3];

  double A(int c, int i) const { return a[(c - 1) + (i - 1) * ndim]; }
};

// Diagonally dominant (2 +- 1/2 on the diagonal, at most 1/2 off it), so
// well away from singular; every second map reverses the orientation.
// Entries are multiples of 1/8, b multiples of 1/4.
AffineMap random_map(int ndim, int index, std::mt19937 &random) {
  std::uniform_int_distribution<int> eighths(-4, 4);
  AffineMap m{ndim, std::vector<double>(static_cast<std::size_t>(ndim) * ndim), {}};
  for (int c = 1; c <= ndim; ++c)
    for (int i = 1; i <= ndim; ++i)
      m.a[(c - 1) + (i - 1) * ndim] = (c == i ? 2.0 : 0.0) + eighths(random) / 8.0;
  if (index % 2)
    for (int i = 1; i <= ndim; ++i) m.a[(i - 1) * ndim] = -m.a[(i - 1) * ndim];
  for (double &v : m.b) v = eighths(random) / 4.0;
  return m;
}

double determinant(const AffineMap &m) {
  switch (m.ndim) {
    case 1:
      return m.A(1, 1);
    case 2:
      return m.A(1, 1) * m.A(2, 2) - m.A(1, 2) * m.A(2, 1);
    default:
      return m.A(1, 1) * (m.A(2, 2) * m.A(3, 3) - m.A(2, 3) * m.A(3, 2)) -
             m.A(1, 2) * (m.A(2, 1) * m.A(3, 3) - m.A(2, 3) * m.A(3, 1)) +
             m.A(1, 3) * (m.A(2, 1) * m.A(3, 2) - m.A(2, 2) * m.A(3, 1));
  }
}

class AffineMaps : public ::testing::TestWithParam<ElementTable> {};

TEST_P(AffineMaps, JacobianDeterminantDerivativesAndPosition) {
  const ElementTable &t = GetParam();
  const int n = t.ndim;
  const int nel = 7;
  std::mt19937 random(2024 + n * 31 + t.nnode);
  std::vector<AffineMap> maps;
  Coordinates coor(nel, t.nnode);
  for (int e = 1; e <= nel; ++e) {
    maps.push_back(random_map(n, e, random));
    const AffineMap &m = maps.back();
    for (int k = 1; k <= t.nnode; ++k)
      for (int c = 1; c <= 3; ++c) {
        double x = m.b[c - 1];
        for (int i = 1; i <= n && c <= n; ++i) x += m.A(c, i) * t.node(i, k);
        coor.at(e, c, k) = x;  // coordinates beyond ndim: constant b(c)
      }
  }
  // The Jacobian itself, before inversion.
  std::vector<double> jac(static_cast<std::size_t>(nel) * n * n);
  ebuja0(&nel, &n, &t.nnode, coor.values.data(), t.dnat.data(), jac.data());
  const Mapped out = map_block(coor, n, t.nnode, t.dnat, t.shp);

  for (int e = 1; e <= nel; ++e) {
    const AffineMap &m = maps[e - 1];
    SCOPED_TRACE(t.name + ", element " + std::to_string(e));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        EXPECT_NEAR(jac[block_at(nel, n, e, i, j)], m.A(j, i), 1e-14);
    EXPECT_NEAR(out.det[e - 1], determinant(m), 1e-13);
    // inverse * J = identity, with J(j, m) = A(m, j)
    for (int i = 1; i <= n; ++i)
      for (int q = 1; q <= n; ++q) {
        double sum = 0.0;
        for (int j = 1; j <= n; ++j) sum += out.jac[block_at(nel, n, e, i, j)] * m.A(q, j);
        EXPECT_NEAR(sum, i == q ? 1.0 : 0.0, 1e-14);
      }
    // The global derivatives reproduce the coordinates (sum_k dN_k/dx_i *
    // x_q(k) = delta_iq) and the constant (sum_k dN_k/dx_i = 0).
    for (int i = 1; i <= n; ++i) {
      double constant = 0.0;
      for (int k = 1; k <= t.nnode; ++k) constant += out.dglob[block_at(nel, n, e, i, k)];
      EXPECT_NEAR(constant, 0.0, 1e-13);
      for (int q = 1; q <= n; ++q) {
        double sum = 0.0;
        for (int k = 1; k <= t.nnode; ++k)
          sum += out.dglob[block_at(nel, n, e, i, k)] * coor.at(e, q, k);
        EXPECT_NEAR(sum, i == q ? 1.0 : 0.0, 1e-13);
      }
    }
    // The point: A xi + b, where xi = sum_k N_k xi(k) is the natural point.
    for (int c = 1; c <= 3; ++c) {
      double expected = m.b[c - 1];
      for (int i = 1; i <= n && c <= n; ++i) {
        double xi = 0.0;
        for (int k = 1; k <= t.nnode; ++k) xi += t.shp[k - 1] * t.node(i, k);
        expected += m.A(c, i) * xi;
      }
      EXPECT_NEAR(out.pos[block_at(nel, 3, e, c, 1)], expected, 1e-13) << "coordinate " << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Elements, AffineMaps, ::testing::ValuesIn(mapping_tables()),
                         [](const ::testing::TestParamInfo<ElementTable> &info) {
                           std::string name;
                           for (char ch : info.param.name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
