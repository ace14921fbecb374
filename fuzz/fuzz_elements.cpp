// Fuzz target: the element routines. The bytes choose a routine and its
// nine arguments (any option, face/edge selector, ncol, ldres, point number
// and coordinates, NaN and infinities included) and script the error
// routine's answers and in-place corrections. The result array is
// allocated to exactly the size the routine's contract asks of the caller
// for those arguments, xi to the routine's dimension and every scalar on
// its own, so that any access outside them is caught.
//
// Beyond memory safety it checks the error protocol: every report carries
// one of the five messages and the address of one of the caller's own
// arguments; after an abort answer nothing more is reported and the status
// is 1; and the same call made twice gives the same bits.
#include <array>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <optional>

#include "fuzz/element_extents.hpp"
#include "fuzz/fuzz_support.hpp"
#include "zunvek_elem.h"

namespace zunvek::fuzz {
namespace {

template <int N>
int nodes_only(int) {
  return N;
}
int quad4_columns(int ncol) { return ncol == 5 || ncol == 6 || ncol == 8 ? ncol : 4; }
int wedge6_columns(int ncol) { return ncol == 7 || ncol == 8 || ncol == 10 ? ncol : 6; }
int hex8_columns(int ncol) { return ncol == 9 || ncol == 11 ? ncol : 8; }

constexpr unsigned bits(std::initializer_list<int> options) {
  unsigned b = 0;
  for (int o : options) b |= 1u << o;
  return b;
}
constexpr unsigned kBar2Options = bits({1, 2, 3});
constexpr unsigned kBar3Options = bits({1, 2, 3, 7});
constexpr unsigned kSurfaceOptions = bits({1, 2, 3, 6, 7});
constexpr unsigned kSolidOptions = bits({1, 2, 3, 5, 6, 7});
constexpr unsigned kSolidOptionsExtrap = bits({1, 2, 3, 4, 5, 6, 7});

// Edge and face rows reduced to what sizes a result: the largest node
// number in each row.
const ElementInfo kBar2{&catalogue::entry("ebba2"), Shape::kBar, kBar2Options, {}, 0, {}, {},
                        nodes_only<2>, 0, 0, nullptr};
const ElementInfo kBar3{&catalogue::entry("ebba3"), Shape::kBar, kBar3Options, {}, 0, {}, {},
                        nodes_only<3>, 0, 0, nullptr};
const ElementInfo kTri3{&catalogue::entry("ebtr3"), Shape::kSurface, kSurfaceOptions, {2, 3, 3},
                        0, {}, {}, nodes_only<3>, -1, 0, nullptr};
const ElementInfo kTri6{&catalogue::entry("ebtr6"), Shape::kSurface, kSurfaceOptions, {4, 5, 6},
                        0, {}, {}, nodes_only<6>, 6, 0, &kTri3};
const ElementInfo kQuad4{&catalogue::entry("ebqu4"), Shape::kSurface, kSurfaceOptions,
                         {2, 3, 4, 4}, 0, {}, {}, quad4_columns, -1, 0, nullptr};
const ElementInfo kQuad8{&catalogue::entry("ebqu8"), Shape::kSurface, kSurfaceOptions,
                         {5, 6, 7, 8}, 0, {}, {}, nodes_only<8>, 8, 0, &kQuad4};
const ElementInfo kQuad9{&catalogue::entry("ebqu9"), Shape::kSurface, kSurfaceOptions,
                         {3, 5, 7, 8}, 0, {}, {}, nodes_only<9>, 9, 0, nullptr};
const ElementInfo kTet4{&catalogue::entry("ebte4"), Shape::kSolid, kSolidOptions,
                        {2, 3, 3, 4, 4, 4}, 3, {3, 3, 3, 3}, {3, 4, 4, 4}, nodes_only<4>, -1, 0,
                        nullptr, true, true};
const ElementInfo kTet10{&catalogue::entry("ebte10"), Shape::kSolid, kSolidOptions,
                         {5, 6, 7, 8, 9, 10}, 6, {6, 6, 6, 6}, {7, 9, 10, 10}, nodes_only<10>,
                         10, 0, &kTet4};
const ElementInfo kWedge6{&catalogue::entry("ebwe6"), Shape::kSolid, kSolidOptions,
                          {2, 3, 3, 4, 5, 6, 5, 6, 6}, 4, {3, 4, 4, 4, 3}, {3, 5, 6, 6, 6},
                          wedge6_columns, -1, 0, nullptr};
const ElementInfo kWedge15{&catalogue::entry("ebwe15"), Shape::kSolid, kSolidOptionsExtrap,
                           {7, 8, 9, 10, 11, 12, 13, 14, 15}, 8, {6, 8, 8, 8, 6},
                           {9, 13, 14, 15, 15}, nodes_only<15>, 15, 6, &kWedge6};
const ElementInfo kPyramid5{&catalogue::entry("ebpy5"), Shape::kSolid, kSolidOptions,
                            {2, 3, 4, 4, 5, 5, 5, 5}, 4, {4, 3, 3, 3, 3}, {4, 5, 5, 5, 5},
                            nodes_only<5>, -1, 0, nullptr, true};
const ElementInfo kPyramid13{&catalogue::entry("ebpy13"), Shape::kSolid, kSolidOptions,
                             {6, 7, 8, 9, 10, 11, 12, 13}, 8, {8, 6, 6, 6, 6},
                             {9, 11, 12, 13, 13}, nodes_only<13>, -1, 0, &kPyramid5, false,
                             false, true};
const ElementInfo kHex8{&catalogue::entry("ebhe8"), Shape::kSolid, kSolidOptions,
                        {2, 3, 4, 4, 5, 6, 7, 8, 6, 7, 8, 8}, 4, {4, 4, 4, 4, 4, 4},
                        {4, 6, 7, 8, 8, 8}, hex8_columns, -1, 0, nullptr};
const ElementInfo kHex20{&catalogue::entry("ebhe20"), Shape::kSolid, kSolidOptionsExtrap,
                         {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 8, {8, 8, 8, 8, 8, 8},
                         {12, 17, 18, 19, 20, 20}, nodes_only<20>, 20, 8, &kHex8};

const ElementInfo *const kElements[] = {
    &kBar2, &kBar3, &kTri3, &kTri6, &kQuad4, &kQuad8, &kQuad9,
    &kTet4, &kTet10, &kWedge6, &kWedge15, &kPyramid5, &kPyramid13, &kHex8, &kHex20,
};
constexpr std::size_t kElementCount = sizeof kElements / sizeof kElements[0];

// One scripted answer of the error routine.
struct Answer {
  int result = 1;
  std::optional<int> correction;
};

struct Arguments {
  std::size_t routine = 0;
  int iopt = 0, iface = 0, ncol = 0, ldres = 0, ipt = 0;
  double xi[3] = {};
  double wgt = 0.0;
  std::array<Answer, 4> script;
  std::size_t scripted = 0;
  int default_result = 1;

  Answer answer(std::size_t k) const {
    if (k < scripted) return script[k];
    return Answer{default_result, std::nullopt};
  }
};

Arguments decode(FuzzedDataProvider &in) {
  Arguments a;
  a.routine = in.ConsumeIntegralInRange<std::size_t>(0, kElementCount - 1);
  a.iopt = small_or_any(in, -1, 9);
  a.iface = small_or_any(in, -14, 8);
  a.ncol = in.ConsumeIntegralInRange<int>(-1, 22);
  a.ldres = in.ConsumeIntegralInRange<int>(0, 5);
  a.ipt = small_or_any(in, -2, 52);
  for (double &x : a.xi) x = any_double(in);
  a.wgt = any_double(in);
  a.scripted = in.ConsumeIntegralInRange<std::size_t>(0, a.script.size());
  auto result = [&in]() {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: return 0;
      case 1: return 2;
      case 2: return in.ConsumeIntegral<int>();
      default: return 1;
    }
  };
  for (std::size_t k = 0; k < a.scripted; ++k) {
    a.script[k].result = result();
    if (in.ConsumeBool()) a.script[k].correction = small_or_any(in, -14, 52);
  }
  a.default_result = result();
  return a;
}

struct Text {
  const char *text;
  int length;
};
const Text kMessages[] = {
    {"INVALID NUMBER OF POINT", 23},        {"INVALID NUMBER OF OPTION", 24},
    {"INVALID OPTION VALUE", 20},           {"INVALID OPTION NUMBER", 21},
    {"INVALID NUMBER OF FACE OR EDGE", 30},
};

// The error routine of one call: answers from the script, and checks every
// report against the protocol.
struct Handler {
  zunvek_error_handler base;
  const Arguments *arguments;
  const int *own[3];  // the caller's iopt, iface, ipt
  std::size_t reports = 0;
  bool aborted = false;

  static int handle(zunvek_error_handler *self, int *value, const char *text,
                    int length) {
    auto *h = static_cast<Handler *>(self->user);
    ZUNVEK_FUZZ_REQUIRE(!h->aborted, "a report after the error routine said abort");
    bool known = false;
    for (const Text &m : kMessages)
      known = known || (length == m.length && std::memcmp(text, m.text, m.length) == 0);
    ZUNVEK_FUZZ_REQUIRE(known, "a report with a message of its own");
    ZUNVEK_FUZZ_REQUIRE(value == h->own[0] || value == h->own[1] || value == h->own[2],
                        "a report whose value is not the caller's own argument");
    const Answer answer = h->arguments->answer(h->reports++);
    if (answer.correction) *value = *answer.correction;
    if (answer.result == 1) h->aborted = true;
    return answer.result;
  }
};

// What a call leaves behind, for the comparison of two identical calls.
struct Outcome {
  int status = 0;
  std::vector<unsigned char> res;
  std::vector<double> xi;
  double wgt = 0.0;
  int ipt = 0;
  std::size_t reports = 0;

  bool operator==(const Outcome &o) const {
    return status == o.status && res == o.res && reports == o.reports &&
           ipt == o.ipt && std::memcmp(&wgt, &o.wgt, sizeof wgt) == 0 &&
           xi.size() == o.xi.size() &&
           std::memcmp(xi.data(), o.xi.data(), xi.size() * sizeof(double)) == 0;
  }
};

Outcome call(const ElementInfo &e, const Arguments &a) {
  // A solid tests its face/edge selector first. Out of range, the first
  // answer decides: abort, or go on with the value as corrected, which
  // makes the call stop with status 1 if it is still out of range. Either
  // way nothing is written.
  int selector = a.iface;
  bool stops_at_selector = false;
  if (e.shape == Shape::kSolid && (a.iface < -e.edges() || a.iface > e.faces())) {
    const Answer first = a.answer(0);
    if (first.correction) selector = *first.correction;
    stops_at_selector =
        first.result == 1 || selector < -e.edges() || selector > e.faces();
  }
  Extent extent;
  if (!stops_at_selector) {
    switch (e.shape) {
      case Shape::kBar: extent = bar_extent(e, a.iopt, a.ldres); break;
      case Shape::kSurface: extent = surface_extent(e, a.iopt, a.iface, a.ncol, a.ldres); break;
      case Shape::kSolid: {
        const bool at_apex = a.ipt == 0 && std::fabs(a.xi[2] - 1.0) <= 1e-06;
        extent = solid_extent(e, a.iopt, selector, a.ncol, a.ldres, at_apex);
        break;
      }
    }
  }

  ExactBytes res(extent.bytes());
  res.fill(0xA5);
  Exact<int> iopt(1), iface(1), ncol(1), ldres(1), ipt(1);
  iopt[0] = a.iopt;
  iface[0] = a.iface;
  ncol[0] = a.ncol;
  ldres[0] = a.ldres;
  ipt[0] = a.ipt;
  Exact<double> xi(static_cast<std::size_t>(e.element->dim)), wgt(1);
  for (int k = 0; k < e.element->dim; ++k) xi[k] = a.xi[k];
  wgt[0] = a.wgt;

  Handler h{};
  h.base.handle = &Handler::handle;
  h.base.user = &h;
  h.arguments = &a;
  h.own[0] = iopt.data();
  h.own[1] = iface.data();
  h.own[2] = ipt.data();

  const int status = e.element->routine(iopt.data(), iface.data(), ncol.data(), ldres.data(),
                               ipt.data(), xi.data(), wgt.data(),
                               reinterpret_cast<double *>(res.data()), &h.base);

  ZUNVEK_FUZZ_REQUIRE(status == 0 || status == 1, "a status other than 0 or 1");
  ZUNVEK_FUZZ_REQUIRE(!h.aborted || status == 1, "an abort answer not passed on as 1");
  ZUNVEK_FUZZ_REQUIRE(!stops_at_selector || status == 1,
                      "an out-of-range face/edge number not stopped with 1");
  ZUNVEK_FUZZ_REQUIRE(ncol[0] == a.ncol && ldres[0] == a.ldres, "ncol or ldres written");

  Outcome out;
  out.status = status;
  out.res = res.copy();
  out.xi = xi.copy();
  out.wgt = wgt[0];
  out.ipt = ipt[0];
  out.reports = h.reports;
  return out;
}

}  // namespace
}  // namespace zunvek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace zunvek::fuzz;
  FuzzedDataProvider in(data, size);
  const Arguments a = decode(in);
  const ElementInfo &e = *kElements[a.routine];
  const Outcome first = call(e, a);
  const Outcome second = call(e, a);
  ZUNVEK_FUZZ_REQUIRE(first == second, "the same call gave different results");
  return 0;
}
