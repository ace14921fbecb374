// Global derivatives and point positions: the rectangle case, more shape
// functions than nodes, no functions at all, degenerate elements, other
// dimensions, and the interpolation of all three coordinates.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/harness.hpp"
#include "tests/mapping_support.hpp"

namespace {

using namespace zunvek::testing;

Coordinates rectangle_block(int nel) {
  Coordinates c(nel, 4);
  const double xy[4][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  for (int e = 1; e <= nel; ++e)
    for (int k = 1; k <= 4; ++k) {
      c.at(e, 1, k) = xy[k - 1][0];
      c.at(e, 2, k) = xy[k - 1][1];
      c.at(e, 3, k) = 9.0 + e;  // never part of a 2D Jacobian
    }
  return c;
}

TEST(GlobalDerivatives, RectangleAtBilinearPoint) {
  for (const ElementTable &quad :
       {quad4_table(0.3, -0.2), table_of("ebqu4", ebqu4, 2, 4, {0.3, -0.2})}) {
    const Mapped out = map_block(rectangle_block(1), 2, 4, quad.dnat, quad.shp);
    EXPECT_EQ(out.det[0], 0.5) << quad.name;
    EXPECT_EQ(out.dglob, (std::vector<double>{-0.3, -0.35, 0.3, -0.65, 0.2, 0.65, -0.2, 0.35}))
        << quad.name;
  }
}

TEST(GlobalDerivatives, SummedLeftToRightFromTheInverse) {
  // dglob(e, i, k) = jac(e, i, 1)*dnat(1, k) + jac(e, i, 2)*dnat(2, k) [+
  // jac(e, i, 3)*dnat(3, k)], bit for bit, with the inverse ebudnx returns.
  std::mt19937 random(9);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const ElementTable &t : {quad4_table(0.3, -0.2), hex8_table(0.1, 0.7, -0.3)}) {
    const int nel = 9, n = t.ndim;
    Coordinates coor(nel, t.nnode);
    for (int e = 1; e <= nel; ++e)
      for (int k = 1; k <= t.nnode; ++k)
        for (int c = 1; c <= 3; ++c)
          coor.at(e, c, k) = (c <= n ? t.node(c, k) * (1.0 + c) : 0.0) + 0.2 * value(random);
    const Mapped out = map_block(coor, n, t.nnode, t.dnat, t.shp);
    int mismatches = 0;
    for (int e = 1; e <= nel; ++e)
      for (int k = 1; k <= t.nnode; ++k)
        for (int i = 1; i <= n; ++i) {
          double sum = out.jac[block_at(nel, n, e, i, 1)] * t.deriv(1, k);
          for (int j = 2; j <= n; ++j) sum = sum + out.jac[block_at(nel, n, e, i, j)] * t.deriv(j, k);
          mismatches += !same_bits(out.dglob[block_at(nel, n, e, i, k)], sum);
        }
    EXPECT_EQ(mismatches, 0) << t.name;
  }
}

TEST(GlobalDerivatives, MoreFunctionsThanNodes) {
  // ebqu4 with six columns: the four bilinear functions, then
  // u = 1 - xi*xi and v = 1 - eta*eta. The geometry uses dnat columns 1..4
  // and coor holds exactly four nodes (the sanitizer build would catch a
  // read of a fifth); all six columns get global derivatives.
  int iopt = EBOPT_DERIV, iface = 0, ncol = 6, ldres = 2, ipt = 0;
  double xi[2] = {0.3, -0.2}, wgt = 0.0;
  std::vector<double> dnat(12);
  ASSERT_EQ(ebqu4(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, dnat.data(), nullptr), 0);
  const std::vector<double> four_columns(dnat.begin(), dnat.begin() + 8);
  const int nel = 3;
  const Coordinates coor = rectangle_block(nel);
  const std::vector<double> shp(4, 0.25);
  const Mapped six = map_block(coor, 2, 6, dnat, shp);
  const Mapped four = map_block(coor, 2, 4, four_columns, shp);
  EXPECT_EQ(six.jac, four.jac);
  EXPECT_EQ(six.det, four.det);
  for (int e = 1; e <= nel; ++e) {
    for (int k = 1; k <= 4; ++k)
      for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(six.dglob[block_at(nel, 2, e, i, k)], four.dglob[block_at(nel, 2, e, i, k)]);
    // inverse Jacobian diag(1, 2): du/dx = -2 xi, dv/dy = 2 * (-2 eta)
    EXPECT_EQ(six.dglob[block_at(nel, 2, e, 1, 5)], -0.6);
    EXPECT_EQ(six.dglob[block_at(nel, 2, e, 2, 5)], 0.0);
    EXPECT_EQ(six.dglob[block_at(nel, 2, e, 1, 6)], 0.0);
    EXPECT_EQ(six.dglob[block_at(nel, 2, e, 2, 6)], 0.8);
  }
}

TEST(GlobalDerivatives, NoFunctionsWritesOnlyJacobiansAndDeterminants) {
  const ElementTable quad = quad4_table(0.3, -0.2);
  const Coordinates coor = rectangle_block(2);
  const int nel = 2, ndim = 2, nnode = 4;
  for (int nfun : {0, -1}) {
    DoubleCanary dglob(32), jac(8), det(2);
    ebudnx(&nel, &ndim, &nnode, &nfun, coor.values.data(), quad.dnat.data(),
           dglob.data(), jac.data(), det.data());
    EXPECT_TRUE(dglob.all_untouched()) << nfun;
    EXPECT_EQ(jac.written().size(), 8u);
    EXPECT_EQ(det[0], 0.5);
    EXPECT_EQ(det[1], 0.5);
  }
}

TEST(GlobalDerivatives, DegenerateElementGetsZeroDerivatives) {
  // Element 2 of 3 has all nodes at one point; the others are unaffected.
  const ElementTable hex = hex8_table(0.25, -0.5, 0.75);
  const int nel = 3;
  Coordinates coor(nel, 8);
  for (int e = 1; e <= nel; ++e)
    for (int k = 1; k <= 8; ++k)
      for (int c = 1; c <= 3; ++c)
        coor.at(e, c, k) = e == 2 ? 1.25 * c : hex.node(c, k) * (c + 1) + e;
  const Mapped out = map_block(coor, 3, 8, hex.dnat, hex.shp);
  EXPECT_EQ(out.det, (std::vector<double>{24.0, 0.0, 24.0}));
  for (int q = 0; q < 9; ++q) EXPECT_TRUE(same_bits(out.jac[1 + q * nel], 0.0)) << q;
  for (int q = 0; q < 3 * 8; ++q) EXPECT_EQ(out.dglob[1 + q * nel], 0.0) << q;
  for (int c = 1; c <= 3; ++c) EXPECT_DOUBLE_EQ(out.pos[block_at(nel, 3, 2, c, 1)], 1.25 * c);
  for (int e : {1, 3})
    for (int k = 1; k <= 8; ++k)
      for (int i = 1; i <= 3; ++i)
        EXPECT_DOUBLE_EQ(out.dglob[block_at(nel, 3, e, i, k)], hex.deriv(i, k) / (i + 1));
}

TEST(GlobalDerivatives, OneDimensionalBarFromTheLibrary) {
  // The 3-node bar at its fourth stored point, nodes at x = 1, 5, 3: J = 2.
  int iopt = EBOPT_DERIV, iface = 0, ncol = 3, ldres = 1, ipt = 4;
  double xi[1] = {0.0}, wgt = 0.0, dnat[3];
  ASSERT_EQ(ebba3(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, dnat, nullptr), 0);
  Coordinates coor(1, 3);
  coor.at(1, 1, 1) = 1.0;
  coor.at(1, 1, 2) = 5.0;
  coor.at(1, 1, 3) = 3.0;
  const Mapped out = map_block(coor, 1, 3, {dnat, dnat + 3}, {0.0, 0.0, 0.0});
  EXPECT_EQ(out.jac[0], 0.5);
  EXPECT_EQ(out.det[0], 2.0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(out.dglob[k], out.jac[0] * dnat[k]);
}

TEST(GlobalDerivatives, DimensionOutsideOneToThreeLeavesDglobUnwritten) {
  // ndim 4 passes ebuja0's zeroing only (the Jacobian stays zero, so the
  // kernel never sees it) and writes no derivatives; coor, sized for three
  // coordinates per node, is never read past.
  const int nel = 2, ndim = 4, nnode = 3, nfun = 3;
  Coordinates coor(nel, nnode);
  for (double &v : coor.values) v = 2.0;
  const std::vector<double> dnat(ndim * nnode, 0.5);
  DoubleCanary dglob(nel * ndim * nfun), jac(nel * ndim * ndim), det(nel);
  ebudnx(&nel, &ndim, &nnode, &nfun, coor.values.data(), dnat.data(),
         dglob.data(), jac.data(), det.data());
  EXPECT_TRUE(dglob.all_untouched());
  EXPECT_TRUE(det.all_untouched());
  for (std::size_t q = 0; q < jac.size(); ++q) EXPECT_TRUE(same_bits(jac[q], 0.0)) << q;
}

TEST(Position, FirstNodeSelectedCarriesAllThreeCoordinates) {
  const int nel = 3, nnode = 4;
  Coordinates coor(nel, nnode);
  for (int e = 1; e <= nel; ++e)
    for (int k = 1; k <= nnode; ++k)
      for (int c = 1; c <= 3; ++c) coor.at(e, c, k) = 100.0 * e + 10.0 * k + c;
  const std::vector<double> shp = {1.0, 0.0, 0.0, 0.0};
  DoubleCanary pos(3 * nel + 4);
  ebux(&nel, &nnode, coor.values.data(), shp.data(), pos.data());
  EXPECT_EQ(pos.written().size(), static_cast<std::size_t>(3 * nel));
  for (int e = 1; e <= nel; ++e)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(pos[block_at(nel, 3, e, c, 1)], coor.at(e, c, 1));
}

TEST(Position, SumsNodesFromZeroInAscendingOrder) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const int nel = 4, nnode = 20;
  Coordinates coor(nel, nnode);
  for (double &v : coor.values) v = value(random) * 1e4;
  std::vector<double> shp(nnode);
  for (double &v : shp) v = value(random);
  std::vector<double> pos(3 * nel, -7.0);
  ebux(&nel, &nnode, coor.values.data(), shp.data(), pos.data());
  for (int e = 1; e <= nel; ++e)
    for (int c = 1; c <= 3; ++c) {
      double sum = 0.0;
      for (int k = 1; k <= nnode; ++k) sum = coor.at(e, c, k) * shp[k - 1] + sum;
      EXPECT_TRUE(same_bits(pos[block_at(nel, 3, e, c, 1)], sum)) << e << "," << c;
    }
}

TEST(Position, NoNodesGivesZeros) {
  const int nel = 2, nnode = 0;
  const double none = 0.0;
  DoubleCanary pos(6);
  ebux(&nel, &nnode, &none, &none, pos.data());
  for (std::size_t q = 0; q < 6; ++q) EXPECT_TRUE(same_bits(pos[q], 0.0));
}

}  // namespace
