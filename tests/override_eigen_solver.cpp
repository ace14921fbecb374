// A host that brings its own eigen-solver: this executable defines eaxeig,
// so the element library's calls reach it instead of the stand-in kernel's.
// Calls are answered from a script (chosen eigenvalues and vectors, or a
// failure) and otherwise handed on to the stand-in kernel.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "tests/constraint_fixture.hpp"
#include "tests/harness.hpp"
#include "zunvek_elem.h"

namespace {

// One call's answer: handed on to the stand-in kernel, or the given
// result with the given flag and (for result 0) eigenvalues and vectors.
struct Scripted {
  bool forward = false;
  int result = 0;
  int flag = 0;                        // stored through ierr when nonzero
  std::array<double, 6> values{};
  std::array<double, 36> vectors{};
};

struct Received {
  int n, mode;
  std::vector<double> packed;
  const int *ierr;
  int ierr_on_entry;
};

std::deque<Scripted> script;
std::vector<Received> received;

using EigenSolver = int (*)(const int *, const int *, double *, double *,
                            double *, double *, int *);

int forward(const int *n, const int *mode, double *p, double *lam, double *v,
            double *work, int *ierr) {
  static const EigenSolver kernel =
      reinterpret_cast<EigenSolver>(dlsym(RTLD_NEXT, "eaxeig"));
  return kernel(n, mode, p, lam, v, work, ierr);
}

std::array<double, 36> identity() {
  std::array<double, 36> v{};
  for (int k = 0; k < 6; ++k) v[static_cast<std::size_t>(k + 6 * k)] = 1.0;
  return v;
}

Scripted handed_on() {
  Scripted s;
  s.forward = true;
  return s;
}

Scripted answer(int result, int flag) {
  Scripted s;
  s.result = result;
  s.flag = flag;
  return s;
}

class HostEigenSolver : public ::testing::Test {
 protected:
  void SetUp() override {
    script.clear();
    received.clear();
  }
  void TearDown() override { script.clear(); }
};

}  // namespace

extern "C" int eaxeig(const int *n, const int *mode, double *p, double *lam,
                      double *v, double *work, int *ierr) noexcept {
  received.push_back({*n, *mode, std::vector<double>(p, p + *n * (*n + 1) / 2), ierr,
                      *ierr});
  if (script.empty()) return forward(n, mode, p, lam, v, work, ierr);
  const Scripted s = script.front();
  script.pop_front();
  if (s.forward) return forward(n, mode, p, lam, v, work, ierr);
  if (s.flag != 0) *ierr = s.flag;
  if (s.result == 0) {
    for (int k = 0; k < 6; ++k) lam[k] = s.values[static_cast<std::size_t>(k)];
    for (int k = 0; k < 36; ++k) v[k] = s.vectors[static_cast<std::size_t>(k)];
  }
  return s.result;
}

using zunvek::testing::ConstraintSets;
using zunvek::testing::DoubleCanary;

TEST_F(HostEigenSolver, ReceivesTheLowerTriangleRowByRow) {
  // One row: K(j, i) = tmat(1, j) * wtmat(1, i), not symmetric.
  int nrow = 1, ierr = 0;
  const double tmat[6] = {1, 2, 3, 5, 7, 11};
  const double wtmat[6] = {13, 17, 19, 23, 29, 31};
  double gmat[6];
  ASSERT_EQ(ebkiki(&nrow, tmat, wtmat, gmat, &ierr), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].n, 6);
  EXPECT_EQ(received[0].mode, 1);
  EXPECT_EQ(received[0].ierr, &ierr);
  ASSERT_EQ(received[0].packed.size(), 21u);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i <= j; ++i)
      EXPECT_EQ(received[0].packed[static_cast<std::size_t>(j * (j + 1) / 2 + i)],
                tmat[j] * wtmat[i])
          << "K(" << j + 1 << ", " << i + 1 << ")";
}

TEST_F(HostEigenSolver, EigenvaluesAtOrBelowTheThresholdAreDropped) {
  // T'WT = diag(0.5, 0.5, 0, 0, 0, 0): the 21 packed magnitudes sum to 1,
  // so the threshold is 1e-8 itself. With unit eigenvectors and wtmat = I
  // the fit is diag(d) exactly.
  int nrow = 6, ierr = 0;
  double tmat[36] = {}, wtmat[36] = {};
  tmat[0] = 0.5;
  tmat[7] = 0.5;
  for (int k = 0; k < 6; ++k) wtmat[k + 6 * k] = 1.0;
  const double above = std::nextafter(1e-8, 1.0);
  Scripted s;
  s.values = {1e-8, above, -1e-8, -above, 3.0, 0.0};
  s.vectors = identity();
  script.push_back(s);
  double gmat[36];
  ASSERT_EQ(ebkiki(&nrow, tmat, wtmat, gmat, &ierr), 0);
  const double d[6] = {0.0, 1.0 / above, 0.0, 1.0 / -above, 1.0 / 3.0, 0.0};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(gmat[r + 6 * c], r == c ? d[r] : 0.0) << r << ", " << c;
}

TEST_F(HostEigenSolver, FailedFitWritesNoFit) {
  int nrow = 3, ierr = 0;
  const double tmat[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  DoubleCanary gmat(18);
  script.push_back(answer(1, 7));
  EXPECT_EQ(ebkiki(&nrow, tmat, tmat, gmat.data(), &ierr), 1);
  EXPECT_EQ(ierr, 7);
  EXPECT_TRUE(gmat.all_untouched());
}

TEST_F(HostEigenSolver, FailedSetStopsTheAssemblyAfterTheSetsBefore) {
  ConstraintSets sets(3, 5);
  for (int i = 1; i <= 3; ++i) zunvek::testing::put_cross(sets, i);
  sets.set_flags(1, {0, 1, 0, 1, 1, 0});
  script = {handed_on(), answer(1, 4)};
  EXPECT_EQ(sets.assemble(), 1);
  EXPECT_EQ(received.size(), 2u);
  EXPECT_EQ(sets.ierr, 4);
  EXPECT_EQ(sets.neqt, 3);
  EXPECT_EQ(sets.neqs[0], 2);  // translations of set 1
  EXPECT_EQ(sets.neqs[3], 1);  // rotations of set 1
  for (std::size_t k : {1u, 2u, 4u, 5u}) EXPECT_TRUE(sets.neqs.untouched(k)) << k;
  for (int q = 1; q <= 6; ++q)
    for (int dof = 1; dof <= 30; ++dof)
      for (int i = 2; i <= 3; ++i)
        ASSERT_FALSE(sets.written(i, dof, q)) << "set " << i << ", dof " << dof;
  EXPECT_TRUE(sets.written(1, 1, 1));
}

// A failing solver sets ierr, and ierr decides: the driver returns 1 and
// leaves cout alone, also when the solver's result itself says done.
struct DriverFailure {
  const char *name;
  int result, flag, assembly_status;
};

TEST_F(HostEigenSolver, RaisedFlagLeavesTheDriversResultUntouched) {
  const DriverFailure cases[] = {
      {"failure with the flag", 1, 3, 1},
      {"flag raised, result done", 0, 3, 0},
  };
  for (const DriverFailure &c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s = answer(c.result, c.flag);
    s.vectors = identity();
    s.values = {1, 1, 1, 1, 1, 1};

    ConstraintSets set(1, 5);
    zunvek::testing::put_cross(set, 1);
    script = {s};
    EXPECT_EQ(set.assemble(), c.assembly_status);
    EXPECT_EQ(set.ierr, c.flag);

    int npt = 5;
    DoubleCanary cout(72);
    script = {s};
    EXPECT_EQ(ebcstd(&npt, set.xpt.data(), cout.data()), 1);
    EXPECT_TRUE(cout.all_untouched());
    EXPECT_TRUE(script.empty());
  }
}

TEST_F(HostEigenSolver, DriverHandsOnAClearedFlag) {
  int npt = 5;
  ConstraintSets set(1, 5);
  zunvek::testing::put_cross(set, 1);
  std::vector<double> cout(72);
  EXPECT_EQ(ebcstd(&npt, set.xpt.data(), cout.data()), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].ierr_on_entry, 0);
  EXPECT_NEAR(cout[0], -0.25, 1e-15);
}
