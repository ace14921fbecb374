// Report-then-obey as the host sees it: the error routine gets the address
// of the caller's value, the message and its length, and errctx unchanged;
// its answer is obeyed, a correction in place is used, and a value still out
// of range after "go on" stops the routine without reading outside a table.
#include <gtest/gtest.h>

#include "tests/harness.hpp"

namespace {

using zunvek::testing::Answer;
using zunvek::testing::DoubleCanary;
using zunvek::testing::RecordingHandler;

struct BarCall {
  int iopt = EBOPT_SHAPE;
  int iface = 0;
  int ncol = 3;
  int ldres = 1;
  int ipt = 0;
  double xi[1] = {0.25};
  double wgt = -7.0;
  DoubleCanary res{3};

  int run(decltype(&ebba2) routine, void *errctx) {
    return routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res.data(), errctx);
  }
};

TEST(ErrorProtocol, PointOutOfRangeAbortWritesNothing) {
  for (auto routine : {ebba2, ebba3}) {
    const int too_far = routine == ebba2 ? 4 : 7;
    for (int bad : {too_far, -1}) {
      RecordingHandler handler;
      BarCall call;
      call.ipt = bad;
      EXPECT_EQ(call.run(routine, handler.context()), 1);
      ASSERT_EQ(handler.reports().size(), 1u);
      const auto &report = handler.reports()[0];
      EXPECT_EQ(report.text, "INVALID NUMBER OF POINT");
      EXPECT_EQ(report.length, 23);
      EXPECT_EQ(report.value, bad);
      EXPECT_EQ(report.address, &call.ipt);
      EXPECT_EQ(report.context, handler.context());
      EXPECT_TRUE(call.res.all_untouched());
      EXPECT_EQ(call.xi[0], 0.25);
      EXPECT_EQ(call.wgt, -7.0);
    }
  }
}

TEST(ErrorProtocol, CorrectionInPlaceIsUsedWithoutSecondTest) {
  RecordingHandler handler;
  handler.then(Answer{0, 1});
  BarCall call;
  call.ipt = 9;
  EXPECT_EQ(call.run(ebba2, handler.context()), 0);
  EXPECT_EQ(handler.reports().size(), 1u);
  EXPECT_EQ(call.ipt, 1);
  EXPECT_EQ(call.xi[0], 0.0);
  EXPECT_EQ(call.wgt, 2.0);
  EXPECT_EQ(call.res[0], 0.5);
  EXPECT_EQ(call.res[1], 0.5);
}

TEST(ErrorProtocol, AnyAnswerButOneMeansGoOn) {
  for (int answer : {0, 2, -1, 100}) {
    RecordingHandler handler;
    handler.then(Answer{answer, 3});
    BarCall call;
    call.ipt = -4;
    EXPECT_EQ(call.run(ebba3, handler.context()), 0) << answer;
    EXPECT_EQ(call.xi[0], 0.5773502691896258);
  }
}

TEST(ErrorProtocol, StillOutOfRangeAfterGoOnStopsWithAbort) {
  // Neither left alone nor "corrected" to another bad value is used to read
  // a table: status 1, nothing written, and no second report.
  for (std::optional<int> correction : {std::optional<int>{}, std::optional<int>{12},
                                        std::optional<int>{0}}) {
    RecordingHandler handler;
    handler.then(Answer{0, correction});
    BarCall call;
    call.ipt = 5;
    EXPECT_EQ(call.run(ebba2, handler.context()), 1);
    EXPECT_EQ(handler.reports().size(), 1u);
    EXPECT_TRUE(call.res.all_untouched());
    EXPECT_EQ(call.xi[0], 0.25);
    EXPECT_EQ(call.wgt, -7.0);
  }
}

TEST(ErrorProtocol, InvalidOptionAddressIsTheCallersOwn) {
  RecordingHandler handler;
  BarCall call;
  call.iopt = 7;
  EXPECT_EQ(call.run(ebba2, handler.context()), 1);
  ASSERT_EQ(handler.reports().size(), 1u);
  EXPECT_EQ(handler.reports()[0].address, &call.iopt);
  EXPECT_EQ(handler.reports()[0].value, 7);
}

TEST(ErrorProtocol, NullContextPrintsOneLineAndAborts) {
  BarCall call;
  call.ipt = 9;
  ::testing::internal::CaptureStderr();
  const int status = call.run(ebba3, nullptr);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "ZUNVEKMathKernel: INVALID NUMBER OF POINT (value 9)\n");
}

TEST(ErrorProtocol, KernelPrintsExactlyLengthCharacters) {
  const char unterminated[5] = {'A', 'B', 'C', 'D', 'E'};
  int value = 3;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ehrprog(&value, unterminated, nullptr, 3), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ZUNVEKMathKernel: ABC (value 3)\n");
}

TEST(ErrorProtocol, HandlerWithoutFunctionAborts) {
  zunvek_error_handler empty{nullptr, nullptr};
  BarCall call;
  call.iopt = 0;
  EXPECT_EQ(call.run(ebba2, &empty), 1);
  EXPECT_TRUE(call.res.all_untouched());
}

}  // namespace
