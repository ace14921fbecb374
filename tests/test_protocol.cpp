// The shared mechanics every element routine is built on: point lookup in
// its three variants, delegation to a lower routine with the scatter into
// the face's or edge's columns, and the table-row guard of the safe rule.
#include <gtest/gtest.h>

#include "elements/plane.hpp"
#include "elements/protocol.hpp"
#include "elements/solid.hpp"
#include "tests/harness.hpp"

namespace {

using namespace zunvek::elements;
using zunvek::testing::Answer;
using zunvek::testing::DoubleCanary;
using zunvek::testing::RecordingHandler;

// Small tables and a fake lower routine with predictable output exercise the element protocol
// without a real element. Args and SolidArgs own the values a Call points to, so a test sets
// fields, passes call() to the function under test and reads the changes back from the same
// object. Lookup tests watch xi and wgt, delegation tests watch the columns of res, and the solid
// tests combine selector checks, faces, edges and the face table. Sentinels and canaries reveal
// unwanted writes.
constexpr Point<2> kTable[] = {{{0.1, 0.2}, 0.5}, {{0.3, 0.4}, 0.25}};

// A Call made here points into this object, so the object must outlive it. The starting xi and wgt
// are negative and match no table entry, which makes an unwanted copy visible. res holds ldres *
// ncol = 2 * 4 values.
struct Args {
  int iopt = 1, iface = 0, ncol = 4, ldres = 2, ipt = 0;
  double xi[3] = {-1.0, -2.0, -3.0};
  double wgt = -9.0;
  DoubleCanary res{8};
  Call call(void *errctx = nullptr) {
    return Call{&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res.data(), errctx};
  }
};

TEST(PointLookup, CopiesTheRowInEveryVariant) {
  for (PointRange range : {PointRange::kReported, PointRange::kIgnored, PointRange::kUntested}) {
    Args a;
    // Point numbers count from 1, so 2 selects the second and last row, {0.3, 0.4} with weight
    // 0.25.
    a.ipt = 2;
    EXPECT_TRUE(look_up_point(kTable, range, a.call()));
    EXPECT_EQ(a.xi[0], 0.3);
    EXPECT_EQ(a.xi[1], 0.4);
    EXPECT_EQ(a.xi[2], -3.0) << "only the table's coordinates are copied";
    EXPECT_EQ(a.wgt, 0.25);
  }
}

TEST(PointLookup, ZeroMeansEvaluateAtXi) {
  for (PointRange range : {PointRange::kReported, PointRange::kIgnored, PointRange::kUntested}) {
    Args a;
    EXPECT_TRUE(look_up_point(kTable, range, a.call()));
    EXPECT_EQ(a.xi[0], -1.0);
    EXPECT_EQ(a.wgt, -9.0);
  }
}

// The table has two rows, so 3 is just past its end and -1 lies below the zero that means no
// lookup. Ignoring the number succeeds with xi and wgt unchanged, while the untested variant fails
// without copying.
TEST(PointLookup, OutOfTableByVariant) {
  for (int bad : {3, -1}) {
    Args ignored;
    ignored.ipt = bad;
    EXPECT_TRUE(look_up_point(kTable, PointRange::kIgnored, ignored.call()));
    EXPECT_EQ(ignored.xi[0], -1.0);
    EXPECT_EQ(ignored.wgt, -9.0);

    Args untested;
    untested.ipt = bad;
    EXPECT_FALSE(look_up_point(kTable, PointRange::kUntested, untested.call()));
    EXPECT_EQ(untested.xi[0], -1.0);
    EXPECT_EQ(untested.wgt, -9.0);

    RecordingHandler handler;
    // The handler answers 0 to continue and puts 1 into ipt. The lookup then succeeds with row 1,
    // so xi[0] becomes 0.1 after a single report.
    handler.then(Answer{0, 1});
    Args reported;
    reported.ipt = bad;
    EXPECT_TRUE(look_up_point(kTable, PointRange::kReported, reported.call(handler.context())));
    EXPECT_EQ(handler.reports().size(), 1u);
    EXPECT_EQ(reported.xi[0], 0.1);
  }
}

// A lower routine that writes its node numbers into row 1 and minus them
// into row 2, or aborts when told to through ipt.
int fake_lower(int *iopt, int *iface, const int *ncol, const int *ldres, int *ipt,
               double *xi, double *wgt, double *res, void *) noexcept {
  if (*ipt == 99) return 1;
  for (int j = 0; j < *ncol; ++j) {
    // Adding ten times iface shows which selector reached the lower routine: column 3 holds 13 for
    // iface 1 and 3 for iface 0.
    res[j * *ldres] = j + 1 + 10 * *iface;
    // With a leading dimension of 1 there is no second row, and this store would land in the next
    // column.
    if (*ldres > 1) res[1 + j * *ldres] = -(j + 1);
  }
  xi[0] = *iopt;
  *wgt = 0.0;
  return 0;
}

TEST(Delegation, ScattersRowsIntoTheNodesColumns) {
  Args a;
  // Only columns of listed nodes are filled, so the result is zeroed first; node 3 is not listed
  // and its column stays zero.
  a.call().zero_result();
  // Entry j names the one-based column that receives lower column j. The third lower column (13,
  // -3) therefore goes to column 1 of res.
  const int nodes[] = {4, 2, 1};
  EXPECT_EQ(delegate(LowerCall{fake_lower, 1, 3, 2, 2}, nodes, 3, a.call()), 0);
  // res is 2 x 4: node 4 gets the first lower column, node 2 the second.
  const double expected[] = {13, -3, 12, -2, 0, 0, 11, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.res[i], expected[i]) << i;
}

TEST(Delegation, OneRowLeavesTheOthersAsZeroed) {
  Args a;
  a.call().zero_result();
  const int nodes[] = {3, 1};
  EXPECT_EQ(delegate(LowerCall{fake_lower, 0, 2, 2, 1}, nodes, 2, a.call()), 0);
  const double expected[] = {2, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.res[i], expected[i]) << i;
}

TEST(Delegation, NestedAbortIsPassedUpWithNothingScattered) {
  Args a;
  // The point number is handed on to the lower routine, where 99 triggers the abort. Its return
  // value 1 must come back before res is touched.
  a.ipt = 99;
  const int nodes[] = {1, 2};
  EXPECT_EQ(delegate(LowerCall{fake_lower, 0, 2, 1, 1}, nodes, 2, a.call()), 1);
  EXPECT_TRUE(a.res.all_untouched());
}

TEST(Delegation, EdgeOutsideTheTableStopsBeforeWriting) {
  constexpr int kEdges[3][2] = {{1, 2}, {2, 3}, {3, 1}};
  // Valid edges are 1 to 3, so 0 and 4 test both ends of the range.
  for (int edge : {0, 4, -2}) {
    Args a;
    EXPECT_EQ(evaluate_2d_edge(fake_lower, kEdges, edge, a.call()), 1);
    EXPECT_TRUE(a.res.all_untouched());
  }
  // There is no zero_result call here, yet zeros are expected: evaluate_2d_edge clears the result
  // itself once the edge number is accepted. Edge 3 joins nodes 3 and 1, so column 3 gets 1 and
  // column 1 gets 2.
  Args a;
  EXPECT_EQ(evaluate_2d_edge(fake_lower, kEdges, 3, a.call()), 0);
  const double expected[] = {2, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.res[i], expected[i]) << i;
}

}  // namespace

namespace solid_mechanics {

using namespace zunvek::elements;
using zunvek::testing::Answer;
using zunvek::testing::DoubleCanary;
using zunvek::testing::IntCanary;
using zunvek::testing::RecordingHandler;

constexpr FaceRoutine kFaces[] = {{fake_lower, 3}, {fake_lower, 4}};
// Two faces of four entries; the three-node face 1 is padded with 0.
alignas(8) constexpr int kFaceTable[] = {1, 3, 2, 0, 1, 2, 5, 4};
constexpr int kEdgeTable[] = {1, 2, 2, 3, 3, 1};
// Two faces and three edges make -3 to 2 the valid selectors: positive for a face, negative for an
// edge, 0 for neither.
constexpr Solid kSolid{2, kFaces, 4, kFaceTable, 3, fake_lower, 2, kEdgeTable};

struct SolidArgs {
  int iopt = 1, iface = 0, ncol = 5, ldres = 2, ipt = 0;
  double xi[3] = {0.0, 0.0, 0.0};
  double wgt = 0.0;
  DoubleCanary res{10};
  Call call(void *errctx = nullptr) {
    return Call{&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res.data(), errctx};
  }
};

TEST(SolidMechanics, SelectorRangeIsReportedOnceAndGuarded) {
  for (int bad : {3, -4}) {
    RecordingHandler abort;
    SolidArgs a;
    a.iface = bad;
    EXPECT_FALSE(check_selector(kSolid, a.call(abort.context())));
    ASSERT_EQ(abort.reports().size(), 1u);
    EXPECT_EQ(abort.reports()[0].text, "INVALID NUMBER OF FACE OR EDGE");
    EXPECT_EQ(abort.reports()[0].length, 30);
    // The reported address is that of iface itself, which lets a handler correct the selector in
    // place.
    EXPECT_EQ(abort.reports()[0].address, &a.iface);

    RecordingHandler corrects;
    corrects.then(Answer{0, -3});
    EXPECT_TRUE(check_selector(kSolid, a.call(corrects.context())));
    EXPECT_EQ(a.iface, -3);

    // A handler may ask to continue without correcting anything. The selector is still outside the
    // tables, so the check must fail rather than let it be used as an index.
    RecordingHandler leaves;
    leaves.answer_always(0);
    SolidArgs b;
    b.iface = bad;
    EXPECT_FALSE(check_selector(kSolid, b.call(leaves.context())));
  }
  for (int good : {-3, 0, 2}) {
    SolidArgs a;
    a.iface = good;
    EXPECT_TRUE(check_selector(kSolid, a.call()));
  }
}

TEST(SolidMechanics, FaceScattersOneRowForValuesTwoForDerivatives) {
  SolidArgs values;
  values.iface = 1;
  values.call().zero_result();
  EXPECT_EQ(evaluate_face_or_edge(kSolid, values.call()), 0);
  // face 1 = nodes 1, 3, 2: lower columns 1, 2, 3 (values 11, 12, 13).
  const double expected_values[] = {11, 0, 13, 0, 12, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(values.res[i], expected_values[i]) << i;

  SolidArgs derivs;
  // Derivatives on a face have two rows, so the same column mapping now carries the negative
  // second row along: node 3 gets (12, -2).
  derivs.iopt = EBOPT_DERIV;
  derivs.iface = 1;
  derivs.call().zero_result();
  EXPECT_EQ(evaluate_face_or_edge(kSolid, derivs.call()), 0);
  const double expected_derivs[] = {11, -1, 13, -3, 12, -2, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(derivs.res[i], expected_derivs[i]) << i;
}

// Even for derivatives an edge fills one row only, since a bar has a single natural coordinate.
// The -2 and -1 of the lower routine's second row must not appear.
TEST(SolidMechanics, EdgeScattersRowOne) {
  SolidArgs a;
  a.iopt = EBOPT_DERIV;
  a.iface = -3;
  a.call().zero_result();
  EXPECT_EQ(evaluate_face_or_edge(kSolid, a.call()), 0);
  // edge 3 = nodes 3, 1 from the bar's columns 1, 2 (values 1, 2).
  const double expected[] = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.res[i], expected[i]) << i;
}

TEST(SolidMechanics, FaceTableOnlyWithLeadingDimensionTwo) {
  for (CopyBy by : {CopyBy::kWords, CopyBy::kInts}) {
    // The table takes eight ints, four per face, which fill two doubles per face and so match a
    // leading dimension of 2. The two spare ints catch an overrun.
    IntCanary table(10);
    int iopt = EBOPT_FACES, iface = 0, ncol = 1, ldres = 2, ipt = 0;
    double xi[3] = {}, wgt = 0;
    const Call c{&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, table.as_doubles(), nullptr};
    face_table(kSolid, by, c);
    EXPECT_EQ(ipt, 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(table[i], kFaceTable[i]) << i;
    EXPECT_TRUE(table.untouched(8));

    IntCanary untouched(10);
    ldres = 3;
    // Clearing ipt keeps the 4 from the first call from satisfying the next check. The number of
    // entries per face is returned even when the leading dimension prevents the copy.
    ipt = 0;
    const Call d{&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, untouched.as_doubles(), nullptr};
    face_table(kSolid, by, d);
    EXPECT_EQ(ipt, 4);
    EXPECT_TRUE(untouched.all_untouched());
  }
}

}  // namespace solid_mechanics
