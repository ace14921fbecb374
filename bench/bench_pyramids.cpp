// Pyramid routines per call: options 1 and 2 on the element at a point given
// in xi, away from the apex (the rational formulas) and at the apex (the
// fixed values), and option 1 on the base (zeroing, ebqu4/ebqu8 and the
// scatter).
#include <benchmark/benchmark.h>

#include "bench/element_call.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::bench::At;
using zunvek::bench::element_per_call;
using zunvek::catalogue::ElementRoutine;

void pyramid_per_call(benchmark::State &state, ElementRoutine routine, int iopt,
                      int iface, int ncol, double zeta) {
  element_per_call(state, routine, iopt, iface, ncol, 3, At{{0.21, 0.17, zeta}});
}

BENCHMARK_CAPTURE(pyramid_per_call, ebpy5_shape, ebpy5, EBOPT_SHAPE, 0, 5, 0.13);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy5_deriv, ebpy5, EBOPT_DERIV, 0, 5, 0.13);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy13_shape, ebpy13, EBOPT_SHAPE, 0, 13, 0.13);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy13_deriv, ebpy13, EBOPT_DERIV, 0, 13, 0.13);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy5_shape_apex, ebpy5, EBOPT_SHAPE, 0, 5, 1.0);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy5_deriv_apex, ebpy5, EBOPT_DERIV, 0, 5, 1.0);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy13_shape_apex, ebpy13, EBOPT_SHAPE, 0, 13, 1.0);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy13_deriv_apex, ebpy13, EBOPT_DERIV, 0, 13, 1.0);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy5_shape_base, ebpy5, EBOPT_SHAPE, 1, 5, 0.13);
BENCHMARK_CAPTURE(pyramid_per_call, ebpy13_shape_base, ebpy13, EBOPT_SHAPE, 1, 13, 0.13);

}  // namespace
