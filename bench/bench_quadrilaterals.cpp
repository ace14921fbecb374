// Quadrilateral routines per call: shape functions and derivatives at a
// point given in xi, on the element (ncol = node count; ebqu4 also with its
// eight-column extras).
#include <benchmark/benchmark.h>

#include "bench/element_call.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::bench::At;
using zunvek::bench::element_per_call;
using zunvek::catalogue::ElementRoutine;

void quad_per_call(benchmark::State &state, ElementRoutine routine, int iopt,
                   int ncol) {
  element_per_call(state, routine, iopt, 0, ncol, 2, At{{0.21, -0.17, 0.0}});
}

BENCHMARK_CAPTURE(quad_per_call, ebqu4_shape, ebqu4, EBOPT_SHAPE, 4);
BENCHMARK_CAPTURE(quad_per_call, ebqu4_deriv, ebqu4, EBOPT_DERIV, 4);
BENCHMARK_CAPTURE(quad_per_call, ebqu4_shape_ncol8, ebqu4, EBOPT_SHAPE, 8);
BENCHMARK_CAPTURE(quad_per_call, ebqu4_deriv_ncol8, ebqu4, EBOPT_DERIV, 8);
BENCHMARK_CAPTURE(quad_per_call, ebqu8_shape, ebqu8, EBOPT_SHAPE, 8);
BENCHMARK_CAPTURE(quad_per_call, ebqu8_deriv, ebqu8, EBOPT_DERIV, 8);
BENCHMARK_CAPTURE(quad_per_call, ebqu9_shape, ebqu9, EBOPT_SHAPE, 9);
BENCHMARK_CAPTURE(quad_per_call, ebqu9_deriv, ebqu9, EBOPT_DERIV, 9);

}  // namespace
