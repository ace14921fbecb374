// The 2-node and 3-node bars: stored points, the values of every option in
// the stated operand order, and what each option writes.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using zunvek::testing::DoubleCanary;
using zunvek::testing::RecordingHandler;
using zunvek::catalogue::ElementRoutine;

struct Outcome {
  int status;
  double xi;
  double wgt;
};

// Calls a bar routine with the given arguments into `res`.
Outcome call(ElementRoutine routine, int iopt, int ipt, double xi, int ldres,
             double *res, void *errctx = nullptr) {
  int face = 0;
  const int ncol = 3;
  // The routine may overwrite the coordinate with that of a stored point, so it gets a local copy
  // whose final value is returned.
  double x[1] = {xi};
  // The sentinel shows whether the routine wrote a weight: it comes back as -99 when it did not.
  double w = -99.0;
  const int status = routine(&iopt, &face, &ncol, &ldres, &ipt, x, &w, res, errctx);
  return {status, x[0], w};
}

struct StoredPoint {
  ElementRoutine routine;
  int ipt;
  double xi;
  double wgt;
};

// Point numbers run on through the rules: 1 is the one-point rule, 2 and 3 the two-point rule, 4
// to 6 the three-point rule. Within each rule the weights add up to 2, the length of the interval,
// to the digits stored.
const StoredPoint kStoredPoints[] = {
    {ebba2, 1, 0.0, 2.0},
    {ebba2, 2, -0.5773502691896258, 1.0},
    {ebba2, 3, 0.5773502691896258, 1.0},
    {ebba3, 1, 0.0, 2.0},
    {ebba3, 2, -0.5773502691896258, 1.0},
    {ebba3, 3, 0.5773502691896258, 1.0},
    {ebba3, 4, -0.774596669241483, 0.555555555555556},
    {ebba3, 5, 0.0, 0.888888888888889},
    {ebba3, 6, 0.774596669241483, 0.555555555555556},
};

TEST(Bars, EveryStoredPointExactly) {
  for (const StoredPoint &p : kStoredPoints) {
    DoubleCanary res(3);
    // 42 is no stored coordinate, so a matching xi afterwards must have come from the table.
    const Outcome out = call(p.routine, EBOPT_SHAPE, p.ipt, 42.0, 1, res.data());
    EXPECT_EQ(out.status, 0) << p.ipt;
    EXPECT_EQ(out.xi, p.xi) << p.ipt;
    EXPECT_EQ(out.wgt, p.wgt) << p.ipt;
  }
}

struct OptionCase {
  const char *name;
  ElementRoutine routine;
  int iopt;
  double xi;
  std::vector<double> row1;  // res(1, 1..n), exactly
};

// The values follow from the stated operand order; they are the doubles
// nearest the decimals shown.
const OptionCase kOptionCases[] = {
    {"ebba2 shape", ebba2, EBOPT_SHAPE, 0.3, {0.35, 0.65}},
    {"ebba2 deriv", ebba2, EBOPT_DERIV, 0.3, {-0.5, 0.5}},
    {"ebba2 nodes", ebba2, EBOPT_NODES, 0.3, {-1.0, 1.0}},
    {"ebba3 shape", ebba3, EBOPT_SHAPE, 0.3, {-0.105, 0.195, 0.91}},
    {"ebba3 deriv", ebba3, EBOPT_DERIV, 0.3, {-0.2, 0.8, -0.6}},
    {"ebba3 nodes", ebba3, EBOPT_NODES, 0.3, {-1.0, 1.0, 0.0}},
    {"ebba3 shape at node 1", ebba3, EBOPT_SHAPE, -1.0, {1.0, 0.0, 0.0}},
    {"ebba3 shape at node 2", ebba3, EBOPT_SHAPE, 1.0, {0.0, 1.0, 0.0}},
    {"ebba3 shape at node 3", ebba3, EBOPT_SHAPE, 0.0, {0.0, 0.0, 1.0}},
};

TEST(Bars, OptionsWriteRowOneOnly) {
  const int ldres = 3;
  for (const OptionCase &t : kOptionCases) {
    // With ldres = 3 this is room for four columns, so a stray write into rows 2 and 3, or into a
    // column beyond the element's nodes, shows up as well.
    DoubleCanary res(12);
    // Point number 0 selects no stored point, so the caller's xi is used and must come back
    // unchanged.
    const Outcome out = call(t.routine, t.iopt, 0, t.xi, ldres, res.data());
    ASSERT_EQ(out.status, 0) << t.name;
    std::vector<std::size_t> expected_written;
    for (std::size_t j = 0; j < t.row1.size(); ++j) {
      EXPECT_EQ(res[j * ldres], t.row1[j]) << t.name << " column " << j + 1;
      // Row 1 of column j lies at j * ldres: three nodes give 0, 3 and 6, and the list must match
      // what was written exactly.
      expected_written.push_back(j * ldres);
    }
    EXPECT_EQ(res.written(), expected_written) << t.name;
    EXPECT_EQ(out.xi, t.xi) << t.name;
    EXPECT_EQ(out.wgt, -99.0) << t.name << ": wgt written without a point";
  }
}

TEST(Bars, Bar2AtStoredGaussPoint) {
  DoubleCanary res(2);
  const Outcome out = call(ebba2, EBOPT_SHAPE, 2, 0.0, 1, res.data());
  ASSERT_EQ(out.status, 0);
  const double g = 0.5773502691896258;
  // The expected values repeat the operand order with xi = -g, so they round as the routine does
  // and can be compared exactly.
  EXPECT_EQ(res[0], (1.0 - (-g)) * 0.5);
  EXPECT_EQ(res[1], ((-g) + 1.0) * 0.5);
}

TEST(Bars, Bar3StoredFifteenDigitPointIsNotSqrtPointSix) {
  DoubleCanary res(3);
  const Outcome out = call(ebba3, EBOPT_SHAPE, 4, 0.0, 1, res.data());
  ASSERT_EQ(out.status, 0);
  // 1 - xi^2 at the stored 15-digit coordinate lies above 0.4 in the 16th
  // digit.
  EXPECT_EQ(res[2], 0.4000000000000007);
  EXPECT_GT(res[2], 0.4);
}

// The two values go to positions 0 and 1 even though ldres is 3; in the row layout of the other
// options the second would land at position 3.
TEST(Bars, Bar3LowerIsConsecutiveLinearValues) {
  DoubleCanary res(9);
  const Outcome out = call(ebba3, EBOPT_LOWER, 0, 0.3, 3, res.data());
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(res[0], 0.35);
  EXPECT_EQ(res[1], 0.65);
  EXPECT_EQ(res.written(), (std::vector<std::size_t>{0, 1}));
}

TEST(Bars, Bar3LowerAtStoredPointUsesThatPoint) {
  DoubleCanary res(2);
  // The xi passed in is 0, which would give 0.5; the expected value follows only if point 6
  // replaces it before the linear values are evaluated.
  const Outcome out = call(ebba3, EBOPT_LOWER, 6, 0.0, 1, res.data());
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(out.xi, 0.774596669241483);
  EXPECT_EQ(res[0], (1.0 - 0.774596669241483) * 0.5);
}

TEST(Bars, ElementProperties) {
  using namespace zunvek::testing;
  // The nodal check needs no coordinate and runs once per element; the other two are repeated at
  // five points inside the interval.
  for (const ElementUnderTest &e : {from_catalogue("ebba2"), from_catalogue("ebba3")}) {
    expect_kronecker_at_nodes(e);
    for (double x : {-0.9, -0.3, 0.0, 0.45, 0.8}) {
      expect_partition_of_unity(e, {x});
      expect_derivatives_of_values(e, {x}, 1e-8);
    }
  }
}

struct InvalidCase {
  ElementRoutine routine;
  int iopt;
};

// Option 7 is listed for the 2-node bar only. The other entries lie between or outside the valid
// numbers.
const InvalidCase kInvalidOptions[] = {
    {ebba2, 0}, {ebba2, 4}, {ebba2, 5}, {ebba2, 6}, {ebba2, 7}, {ebba2, -1},
    {ebba3, 0}, {ebba3, 4}, {ebba3, 5}, {ebba3, 6}, {ebba3, 8},
};

TEST(Bars, InvalidOptionsReportAndWriteNothing) {
  for (const InvalidCase &t : kInvalidOptions) {
    // The status returned is the handler's own answer. Even when the answer is 0, meaning go on,
    // the result array must stay untouched.
    for (int answer : {1, 0}) {
      RecordingHandler handler;
      handler.answer_always(answer);
      DoubleCanary res(3);
      // Stored point 2 is requested so that the lookup leaves a visible trace in xi and wgt
      // although the option is refused.
      const Outcome out = call(t.routine, t.iopt, 2, 0.0, 1, res.data(), handler.context());
      EXPECT_EQ(out.status, answer) << t.iopt;
      EXPECT_TRUE(res.all_untouched()) << t.iopt;
      ASSERT_EQ(handler.reports().size(), 1u);
      EXPECT_EQ(handler.reports()[0].text, "INVALID NUMBER OF OPTION");
      // The length counts the 24 characters of the text, without a terminator.
      EXPECT_EQ(handler.reports()[0].length, 24);
      EXPECT_EQ(handler.reports()[0].value, t.iopt);
      // The point lookup happens before the option is examined.
      EXPECT_EQ(out.xi, -0.5773502691896258);
      EXPECT_EQ(out.wgt, 1.0);
    }
  }
}

}  // namespace
