// Triangle routines per call: options 1 and 2 on the element at a point
// given in xi, and option 1 on an edge (zeroing, the bar call and the
// scatter).
#include <benchmark/benchmark.h>

#include "zunvek_elem.h"

namespace {

using Routine = int (*)(int *, int *, const int *, const int *, int *,
                        double *, double *, double *, void *);

void triangle_per_call(benchmark::State &state, Routine routine, int iopt,
                       int iface) {
  const int ncol = 6, ldres = 2;
  int face = iface, point = 0;
  double xi[2] = {0.21, 0.17};
  double wgt = 0.0;
  double res[2 * 6] = {};
  for (auto _ : state) {
    int opt = iopt;
    benchmark::DoNotOptimize(
        routine(&opt, &face, &ncol, &ldres, &point, xi, &wgt, res, nullptr));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(triangle_per_call, ebtr3_shape, ebtr3, EBOPT_SHAPE, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr3_deriv, ebtr3, EBOPT_DERIV, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr6_shape, ebtr6, EBOPT_SHAPE, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr6_deriv, ebtr6, EBOPT_DERIV, 0);
BENCHMARK_CAPTURE(triangle_per_call, ebtr3_shape_edge2, ebtr3, EBOPT_SHAPE, -2);
BENCHMARK_CAPTURE(triangle_per_call, ebtr6_shape_edge2, ebtr6, EBOPT_SHAPE, -2);

}  // namespace
