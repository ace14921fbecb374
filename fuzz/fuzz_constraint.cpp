// Fuzz target: the averaging-constraint routines ebcstd, ebkiwi, ebkiki,
// ebkfact and ebkcop. The bytes choose the routine, the point and set
// counts (below 1 included), coordinates (coincident, collinear, NaN and
// infinite ones included), weights, release flags and pattern selectors;
// each array is allocated to exactly the extent its contract gives.
//
// Beyond memory safety it checks what a caller relies on: the status is 0
// or 1; the equation counts follow the flags and patterns; the copy-out
// copies; and for points of moderate size the driver's fitted translation
// of a uniform translation is that translation, with no rotation.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "zunvek_elem.h"

namespace zunvek::fuzz {
namespace {

enum Routine { kCstd, kKiwi, kKiki, kFact, kCop, kRoutines };

std::vector<double> points(FuzzedDataProvider &in, std::size_t n) {
  std::vector<double> x(n);
  const int kind = in.ConsumeIntegralInRange<int>(0, 3);
  for (std::size_t q = 0; q < n; ++q) {
    // Ordinary, all on the x axis, or all at one point.
    if (kind == 1 && q % 3 != 0) x[q] = 0.0;
    else if (kind == 2 && q >= 3) x[q] = x[q % 3];
    else x[q] = coordinate(in);
  }
  return x;
}

bool moderate(const std::vector<double> &x) {
  for (double v : x)
    if (!(std::fabs(v) <= 100.0)) return false;
  return true;
}

void driver(FuzzedDataProvider &in) {
  Exact<int> npt(1);
  npt[0] = in.ConsumeIntegralInRange<int>(-1, 10);
  const std::size_t n = count(npt[0]);
  Exact<double> xpt(3 * n), cout(n > 0 ? 18 * (n - 1) : 0);
  xpt.fill_from(points(in, 3 * n));
  cout.fill(-7.0);
  const int status = ebcstd(npt.data(), xpt.data(), cout.data());
  ZUNVEK_FUZZ_REQUIRE(status == 0 || status == 1, "ebcstd: a status other than 0 or 1");
  if (n < 2 || !moderate(xpt.copy())) return;
  ZUNVEK_FUZZ_REQUIRE(status == 0, "ebcstd: failed on ordinary points");
  // A uniform translation t of the averaged points moves the reference
  // point by t and turns it by nothing: row r sums to -delta(r, c) over the
  // averaged points' translations c. Nearly coincident points make large
  // coefficients that cancel, to the rounding of the largest of them.
  double largest = 0.0;
  for (std::size_t q = 0; q < cout.size(); ++q) largest = std::max(largest, std::fabs(cout[q]));
  const double tolerance = 1e-10 * (1.0 + largest * static_cast<double>(n));
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      for (std::size_t k = 0; k + 1 < n; ++k)
        sum += cout[static_cast<std::size_t>(r) + 6 * (3 * k + c)];
      const double expected = r == c ? -1.0 : 0.0;
      ZUNVEK_FUZZ_REQUIRE(std::fabs(sum - expected) <= tolerance,
                          "ebcstd: a uniform translation not followed");
    }
  }
}

void assembly(FuzzedDataProvider &in) {
  Exact<int> nset(1), npt(1), neqt(1), ierr(1);
  nset[0] = in.ConsumeIntegralInRange<int>(-1, 3);
  npt[0] = in.ConsumeIntegralInRange<int>(-1, 6);
  const std::size_t s = count(nset[0]);
  const std::size_t n = count(npt[0]);
  const std::size_t m = n > 0 ? n - 1 : 0;
  Exact<int> irel(6 * s), neqs(2 * s);
  Exact<std::int64_t> ipat(s);
  Exact<double> xpt(s * 3 * n), wpt(s * m), wnorm(m), tmat(18 * m), wtmat(18 * m),
      gmat(18 * m), emat(9 * m), ceq(36 * n * s);
  for (std::size_t q = 0; q < irel.size(); ++q)
    irel[q] = in.ConsumeBool() ? 0 : small_or_any(in, 1, 2);
  for (std::size_t q = 0; q < s; ++q) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: ipat[q] = 1; break;
      case 1: ipat[q] = 2; break;
      case 2: ipat[q] = in.ConsumeIntegral<std::int64_t>(); break;
      default: ipat[q] = 0; break;
    }
  }
  xpt.fill_from(points(in, xpt.size()));
  for (std::size_t q = 0; q < wpt.size(); ++q)
    wpt[q] = in.ConsumeBool() ? 1.0 : coordinate(in);
  ceq.fill(0.0);
  neqs.fill(-1);
  neqt[0] = -1;
  ierr[0] = 0;
  const int status = ebkiwi(nset.data(), npt.data(), irel.data(), xpt.data(), wpt.data(),
                            wnorm.data(), tmat.data(), wtmat.data(), gmat.data(),
                            emat.data(), ipat.data(), neqt.data(), neqs.data(), ceq.data(),
                            ierr.data());
  ZUNVEK_FUZZ_REQUIRE(status == 0 || status == 1, "ebkiwi: a status other than 0 or 1");
  if (status != 0) return;
  // One translation equation per constrained translation, one rotation
  // equation per constrained rotation.
  int total = 0;
  for (std::size_t i = 0; i < s; ++i) {
    int translations = 0, rotations = 0;
    for (int j = 0; j < 3; ++j) {
      if (ipat[i] == 0) {
        translations += irel[6 * i + j] == 0;
        rotations += irel[6 * i + 3 + j] == 0;
      }
    }
    if (ipat[i] != 0) {
      translations = ipat[i] == 1 ? 2 : 3;
      rotations = 2;
    }
    ZUNVEK_FUZZ_REQUIRE(neqs[i] == translations && neqs[s + i] == rotations,
                        "ebkiwi: equation counts that do not follow the flags");
    total += translations + rotations;
  }
  ZUNVEK_FUZZ_REQUIRE(neqt[0] == total, "ebkiwi: a total that is not the sum of the counts");
}

void fit(FuzzedDataProvider &in) {
  Exact<int> nrow(1), ierr(1);
  nrow[0] = in.ConsumeIntegralInRange<int>(-1, 18);
  const std::size_t rows = count(nrow[0]);
  Exact<double> tmat(6 * rows), wtmat(6 * rows), gmat(6 * rows);
  for (std::size_t q = 0; q < tmat.size(); ++q) tmat[q] = coordinate(in);
  // The weighted rows of a fit, or anything.
  const bool weighted = in.ConsumeBool();
  for (std::size_t q = 0; q < wtmat.size(); ++q)
    wtmat[q] = weighted ? tmat[q] * 0.5 : coordinate(in);
  gmat.fill(-7.0);
  ierr[0] = 0;
  const int status = ebkiki(nrow.data(), tmat.data(), wtmat.data(), gmat.data(), ierr.data());
  ZUNVEK_FUZZ_REQUIRE(status == 0 || status == 1, "ebkiki: a status other than 0 or 1");
}

void solved_form(FuzzedDataProvider &in) {
  Exact<int> npt(1);
  npt[0] = in.ConsumeIntegralInRange<int>(-1, 6);
  const std::size_t n = count(npt[0]);
  Exact<double> ceq(36 * n), csol(36 * n);
  for (std::size_t q = 0; q < ceq.size(); ++q) ceq[q] = in.ConsumeBool() ? 0.0 : coordinate(in);
  csol.fill(-7.0);
  ebkfact(npt.data(), ceq.data(), csol.data());
}

void copy_out(FuzzedDataProvider &in) {
  Exact<int> npt(1);
  npt[0] = in.ConsumeIntegralInRange<int>(-1, 8);
  const std::size_t n = count(npt[0]);
  Exact<double> csol(36 * n), cout(n > 0 ? 18 * (n - 1) : 0);
  for (std::size_t q = 0; q < csol.size(); ++q) csol[q] = coordinate(in);
  cout.fill(-7.0);
  ebkcop(npt.data(), csol.data(), cout.data());
  for (std::size_t k = 1; k < n; ++k)
    for (std::size_t r = 0; r < 6; ++r)
      for (std::size_t c = 0; c < 3; ++c)
        ZUNVEK_FUZZ_REQUIRE(same_value(cout[r + 6 * (3 * (k - 1) + c)],
                                       csol[6 * n * r + 6 * k + c]),
                            "ebkcop: a coefficient not copied");
}

}  // namespace
}  // namespace zunvek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace zunvek::fuzz;
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, kRoutines - 1)) {
    case kCstd: driver(in); break;
    case kKiwi: assembly(in); break;
    case kKiki: fit(in); break;
    case kFact: solved_form(in); break;
    default: copy_out(in); break;
  }
  return 0;
}
