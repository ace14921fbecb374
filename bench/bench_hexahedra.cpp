// Hexahedron routines per call: shape functions and natural derivatives of
// the element at a point given in xi.
#include <benchmark/benchmark.h>

#include "bench/element_call.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::bench::At;
using zunvek::bench::element_per_call;
using zunvek::catalogue::ElementRoutine;

void hexahedron_per_call(benchmark::State &state, ElementRoutine routine, int iopt,
                         int nodes) {
  element_per_call(state, routine, iopt, 0, nodes, 3, At{{0.21, -0.17, 0.13}});
}

BENCHMARK_CAPTURE(hexahedron_per_call, ebhe8_shape, ebhe8, EBOPT_SHAPE, 8);
BENCHMARK_CAPTURE(hexahedron_per_call, ebhe8_deriv, ebhe8, EBOPT_DERIV, 8);
BENCHMARK_CAPTURE(hexahedron_per_call, ebhe20_shape, ebhe20, EBOPT_SHAPE, 20);
BENCHMARK_CAPTURE(hexahedron_per_call, ebhe20_deriv, ebhe20, EBOPT_DERIV, 20);

}  // namespace
