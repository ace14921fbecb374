// Element routines per call: one evaluation at a point given in xi.
#include <benchmark/benchmark.h>

#include "bench/element_call.hpp"
#include "zunvek_elem.h"

namespace {

using zunvek::bench::At;
using zunvek::bench::element_per_call;
using zunvek::catalogue::ElementRoutine;

void per_call(benchmark::State &state, ElementRoutine routine, int iopt, int dim) {
  element_per_call(state, routine, iopt, 0, 20, dim, At{{0.21, 0.17, 0.13}});
}

BENCHMARK_CAPTURE(per_call, ebba2_shape, ebba2, EBOPT_SHAPE, 1);
BENCHMARK_CAPTURE(per_call, ebba2_deriv, ebba2, EBOPT_DERIV, 1);
BENCHMARK_CAPTURE(per_call, ebba3_shape, ebba3, EBOPT_SHAPE, 1);
BENCHMARK_CAPTURE(per_call, ebba3_deriv, ebba3, EBOPT_DERIV, 1);

}  // namespace
