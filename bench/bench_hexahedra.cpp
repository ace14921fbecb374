// Hexahedron routines per call: shape functions and natural derivatives of
// the element at a point given in xi.
#include <benchmark/benchmark.h>

#include "zunvek_elem.h"

namespace {

using Routine = int (*)(int *, int *, const int *, const int *, int *,
                        double *, double *, double *, void *);

void hexahedron_per_call(benchmark::State &state, Routine routine, int iopt,
                         int nodes) {
  int face = 0, point = 0;
  const int ncol = nodes, ldres = 3;
  double xi[3] = {0.21, -0.17, 0.13};
  double wgt = 0.0;
  double res[3 * 20] = {};
  for (auto _ : state) {
    int opt = iopt;
    benchmark::DoNotOptimize(
        routine(&opt, &face, &ncol, &ldres, &point, xi, &wgt, res, nullptr));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(hexahedron_per_call, ebhe8_shape, ebhe8, EBOPT_SHAPE, 8);
BENCHMARK_CAPTURE(hexahedron_per_call, ebhe8_deriv, ebhe8, EBOPT_DERIV, 8);
BENCHMARK_CAPTURE(hexahedron_per_call, ebhe20_shape, ebhe20, EBOPT_SHAPE, 20);
BENCHMARK_CAPTURE(hexahedron_per_call, ebhe20_deriv, ebhe20, EBOPT_DERIV, 20);

}  // namespace
