// Tetrahedra per call: values (option 1) and derivatives (option 2) of the
// element itself at a point given in xi.
#include <benchmark/benchmark.h>

#include "bench/element_call.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::bench::At;
using zunvek::bench::element_per_call;
using zunvek::catalogue::ElementRoutine;

void tetrahedron_per_call(benchmark::State &state, ElementRoutine routine, int iopt) {
  element_per_call(state, routine, iopt, 0, 10, 3, At{{0.21, 0.17, 0.13}});
}

BENCHMARK_CAPTURE(tetrahedron_per_call, ebte4_shape, ebte4, EBOPT_SHAPE);
BENCHMARK_CAPTURE(tetrahedron_per_call, ebte4_deriv, ebte4, EBOPT_DERIV);
BENCHMARK_CAPTURE(tetrahedron_per_call, ebte10_shape, ebte10, EBOPT_SHAPE);
BENCHMARK_CAPTURE(tetrahedron_per_call, ebte10_deriv, ebte10, EBOPT_DERIV);

}  // namespace
