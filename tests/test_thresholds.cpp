// The stated thresholds, each pinned from both sides: a determinant just
// above and just below 1e-40 in magnitude, a triangle whose normal's length
// lies just above and just below the degeneracy bound (1e-4 * S) * S, and a
// cosine between reference and current normal just above, at and just
// below -0.99999. Every case runs in a block of nine equal elements (whole
// vector steps and a leftover element) and must give all of them the same
// outcome; a threshold moved by a factor of two, or to 1e-38, fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness.hpp"
#include "tests/surface_elements.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::testing;

constexpr int kNel = 9;

// ---------------------------------------------------------------------------
// Singular determinant: regular only when 1e-40 < |det|.

const double kSingular = 1e-40;

// Determinants around the threshold and whether each is regular.
struct DeterminantCase {
  const char *name;
  double det;
  bool regular;
};

const DeterminantCase kDeterminants[] = {
    {"1e-40 itself", kSingular, false},
    {"-1e-40", -kSingular, false},
    {"just below 1e-40", std::nextafter(kSingular, 0.0), false},
    {"just above 1e-40", std::nextafter(kSingular, 1.0), true},
    {"just above 1e-40, negative", -std::nextafter(kSingular, 1.0), true},
    {"1e-39", 1e-39, true},
};

// The matrix diag(d, 1, ..., 1) of the given order, whose determinant is d
// exactly in every order's formula, for all kNel elements: jac(e, i, j).
std::vector<double> diagonal_block(int order, double d) {
  std::vector<double> jac(static_cast<std::size_t>(kNel) * order * order, 0.0);
  for (int e = 0; e < kNel; ++e)
    for (int i = 0; i < order; ++i)
      jac[e + static_cast<std::size_t>(i + i * order) * kNel] = i == 0 ? d : 1.0;
  return jac;
}

// det and inverse of every element: det d and jac(e, 1, 1) = 1/d when
// regular; det +0 and an all +0 inverse when singular.
void expect_outcome(const DeterminantCase &c, int order, const std::vector<double> &jac,
                    const std::vector<double> &det) {
  for (int e = 0; e < kNel; ++e) {
    if (c.regular) {
      EXPECT_TRUE(same_bits(det[e], c.det)) << "element " << e << ": det " << det[e];
      EXPECT_TRUE(same_bits(jac[e], 1.0 / c.det)) << "element " << e << ": " << jac[e];
    } else {
      EXPECT_TRUE(same_bits(det[e], 0.0)) << "element " << e << ": det " << det[e];
      for (int q = 0; q < order * order; ++q)
        EXPECT_TRUE(same_bits(jac[e + static_cast<std::size_t>(q) * kNel], 0.0))
            << "element " << e << ", entry " << q;
    }
  }
}

TEST(Thresholds, SingularDeterminantByInversion) {
  for (int order = 1; order <= 3; ++order) {
    for (const DeterminantCase &c : kDeterminants) {
      SCOPED_TRACE(std::string(c.name) + ", order " + std::to_string(order));
      std::vector<double> jac = diagonal_block(order, c.det);
      std::vector<double> det(kNel, -7.0);
      int nel = kNel;
      ebuinj(&nel, &order, jac.data(), det.data());
      expect_outcome(c, order, jac, det);
    }
  }
}

TEST(Thresholds, SingularDeterminantByGlobalDerivatives) {
  // order nodes with dnat the identity: jac(e, i, j) = coor(e, j, i).
  for (int order = 1; order <= 3; ++order) {
    for (const DeterminantCase &c : kDeterminants) {
      SCOPED_TRACE(std::string(c.name) + ", order " + std::to_string(order));
      const std::vector<double> matrix = diagonal_block(order, c.det);
      int nel = kNel, ndim = order, nnode = order, nfun = order;
      std::vector<double> coor(static_cast<std::size_t>(kNel) * 3 * nnode, 0.0);
      for (int e = 0; e < kNel; ++e)
        for (int i = 0; i < order; ++i)
          for (int j = 0; j < order; ++j)
            coor[e + static_cast<std::size_t>(j + 3 * i) * kNel] =
                matrix[e + static_cast<std::size_t>(i + j * order) * kNel];
      std::vector<double> dnat(static_cast<std::size_t>(order) * order, 0.0);
      for (int i = 0; i < order; ++i) dnat[i + i * order] = 1.0;
      std::vector<double> jac(matrix.size(), -7.0), det(kNel, -7.0);
      std::vector<double> dglob(static_cast<std::size_t>(kNel) * order * nfun, -7.0);
      ebudnx(&nel, &ndim, &nnode, &nfun, coor.data(), dnat.data(), dglob.data(), jac.data(),
             det.data());
      expect_outcome(c, order, jac, det);
      // With dnat the identity the global derivatives are the inverse (up
      // to the signs of its zeros).
      for (std::size_t q = 0; q < jac.size(); ++q) EXPECT_EQ(dglob[q], jac[q]) << q;
    }
  }
}

// ---------------------------------------------------------------------------
// Degeneracy flag: reliable only when |t1 x t2| > (1e-4 * S) * S.

const double kNormalRelTol = 1e-4;

// The 3-node triangle (0, 0, 0), (1, 0, 0), (1, h, 0): t1 = (1, 0, 0),
// t2 = (1, h, 0), t1 x t2 = (0, 0, h), S = 2 + h.
bool reliable(double h) {
  const double length = std::sqrt((0.0 * 0.0 + 0.0 * 0.0) + h * h);
  const double s = ((((1.0 + 0.0) + 0.0) + 1.0) + h) + 0.0;
  return length > (kNormalRelTol * s) * s;
}

// Heights h from a few representable steps below the bound to a few above.
std::vector<double> heights_around_the_bound() {
  double h = 4e-4;
  for (int i = 0; i < 50; ++i) {
    const double s = 2.0 + h;
    h = (kNormalRelTol * s) * s;
  }
  for (int i = 0; i < 3; ++i) h = std::nextafter(h, 0.0);
  std::vector<double> out;
  for (int i = 0; i < 7; ++i, h = std::nextafter(h, 1.0)) out.push_back(h);
  return out;
}

SurfaceBlock triangles_of_height(double h) {
  SurfaceBlock b(kNel, 3);
  for (int e = 0; e < kNel; ++e) {
    b.set(e, 0, {0, 0, 0});
    b.set(e, 1, {1, 0, 0});
    b.set(e, 2, {1, h, 0});
  }
  return b;
}

TEST(Thresholds, DegeneracyFlagJustAboveAndBelowTheRelativeBound) {
  const std::vector<double> dnat = tri3_derivatives();
  int ld = 2, flagged_cases = 0, reliable_cases = 0;
  for (const double h : heights_around_the_bound()) {
    std::ostringstream trace;
    trace << std::setprecision(17) << "h = " << h << (reliable(h) ? ", reliable" : ", flagged");
    SCOPED_TRACE(trace.str());
    (reliable(h) ? reliable_cases : flagged_cases) += 1;
    SurfaceBlock b = triangles_of_height(h);
    std::vector<double> frame(9 * kNel, -7.0), local(9 * kNel, -7.0);
    std::vector<int> iflag(kNel, 0), cleared(kNel, 1);
    ebitno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), iflag.data(), frame.data());
    ebitrf(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), cleared.data(), local.data());
    for (int e = 0; e < kNel; ++e) {
      EXPECT_EQ(iflag[e], reliable(h) ? 0 : 1) << "ebitno, element " << e;
      EXPECT_EQ(cleared[e], reliable(h) ? 0 : 1) << "ebitrf, element " << e;
      const double nz = column_of(frame, kNel, e, 2).z;
      if (reliable(h))
        EXPECT_NEAR(nz, 1.0, 1e-15) << "element " << e;
      else
        EXPECT_TRUE(same_bits(nz, 0.0)) << "element " << e << ": " << nz;
    }
  }
  // The heights straddle the bound.
  EXPECT_GT(flagged_cases, 0);
  EXPECT_GT(reliable_cases, 0);
}

// ---------------------------------------------------------------------------
// Reversal: a reference frame is turned only when the cosine c between its
// normal and the current one satisfies c >= -0.99999.

TEST(Thresholds, ReversalCosineJustAboveAtAndBelow) {
  const double kReversal = -0.99999;
  const std::vector<double> dnat = tri3_derivatives();
  int ld = 2;
  // Current normal exactly (0, 0, 1): the cosine is the reference normal's
  // z component.
  SurfaceBlock b(kNel, 3);
  for (int e = 0; e < kNel; ++e) {
    b.set(e, 0, {0, 0, 0});
    b.set(e, 1, {1, 0, 0});
    b.set(e, 2, {0, 1, 0});
  }
  struct Case {
    const char *name;
    double cosine;
    bool turned;
  } cases[] = {
      {"just above", std::nextafter(kReversal, 0.0), true},
      {"at", kReversal, true},
      {"just below", std::nextafter(kReversal, -1.0), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> fref(9 * kNel, 0.0);
    for (int e = 0; e < kNel; ++e) {
      entry(fref, kNel, e, 0, 0) = 1.0;
      entry(fref, kNel, e, 1, 1) = 1.0;
      entry(fref, kNel, e, 1, 2) = std::sqrt(1.0 - c.cosine * c.cosine);
      entry(fref, kNel, e, 2, 2) = c.cosine;
    }
    std::vector<double> frame(9 * kNel, -7.0);
    std::vector<int> iflag(kNel, 0);
    ebitri(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), iflag.data(), fref.data(),
           frame.data());
    for (int e = 0; e < kNel; ++e) {
      EXPECT_EQ(iflag[e], c.turned ? 0 : 1) << "element " << e;
      // Turned by nearly half a turn about x, the reference's column 2,
      // (0, 1, 0), points nearly along -y; not turned, column 2 holds the
      // raw tangent t2 = (0, 1, 0).
      const Vec second = column_of(frame, kNel, e, 1);
      if (c.turned)
        EXPECT_LT(second.y, 0.0) << "element " << e;
      else
        EXPECT_TRUE(same_bits(second.y, 1.0) && same_bits(second.z, 0.0)) << "element " << e;
    }
  }
}

}  // namespace
