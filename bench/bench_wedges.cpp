// Wedge routines per call: options 1 and 2 on the element at a point given
// in xi (the linear wedge also with its ten-column extras), and option 1 on
// a quadrilateral face (zeroing, the face routine's call and the scatter).
#include <benchmark/benchmark.h>

#include "bench/element_call.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::bench::At;
using zunvek::bench::element_per_call;
using zunvek::catalogue::ElementRoutine;

void wedge_per_call(benchmark::State &state, ElementRoutine routine, int iopt,
                    int iface, int ncol) {
  element_per_call(state, routine, iopt, iface, ncol, 3, At{{0.21, 0.17, 0.13}});
}

BENCHMARK_CAPTURE(wedge_per_call, ebwe6_shape, ebwe6, EBOPT_SHAPE, 0, 6);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_deriv, ebwe6, EBOPT_DERIV, 0, 6);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_shape_ncol10, ebwe6, EBOPT_SHAPE, 0, 10);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_deriv_ncol10, ebwe6, EBOPT_DERIV, 0, 10);
BENCHMARK_CAPTURE(wedge_per_call, ebwe15_shape, ebwe15, EBOPT_SHAPE, 0, 15);
BENCHMARK_CAPTURE(wedge_per_call, ebwe15_deriv, ebwe15, EBOPT_DERIV, 0, 15);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_shape_face3, ebwe6, EBOPT_SHAPE, 3, 6);
BENCHMARK_CAPTURE(wedge_per_call, ebwe15_shape_face3, ebwe15, EBOPT_SHAPE, 3, 15);

}  // namespace
