// Triangle routines per call: options 1 and 2 on the element at a point
// given in xi, and option 1 on an edge (zeroing, the bar call and the
// scatter).
#include <benchmark/benchmark.h>

#include "bench/element_call.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::bench::At;
using zunvek::bench::element_per_call;
using zunvek::catalogue::ElementRoutine;

void triangle_per_call(benchmark::State &state, ElementRoutine routine, int iopt,
                       int iface) {
  element_per_call(state, routine, iopt, iface, 6, 2, At{{0.21, 0.17, 0.0}});
}

BENCHMARK_CAPTURE(triangle_per_call, ebtr3_shape, ebtr3, EBOPT_SHAPE, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr3_deriv, ebtr3, EBOPT_DERIV, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr6_shape, ebtr6, EBOPT_SHAPE, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr6_deriv, ebtr6, EBOPT_DERIV, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr3_shape_edge2, ebtr3, EBOPT_SHAPE, -2);
BENCHMARK_CAPTURE(triangle_per_call, ebtr6_shape_edge2, ebtr6, EBOPT_SHAPE, -2);

}  // namespace
