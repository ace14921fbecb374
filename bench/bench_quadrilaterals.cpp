// Quadrilateral routines per call: shape functions and derivatives at a
// point given in xi, on the element (ncol = node count; ebqu4 also with its
// eight-column extras).
#include <benchmark/benchmark.h>

#include "zunvek_elem.h"

namespace {

using Routine = int (*)(int *, int *, const int *, const int *, int *,
                        double *, double *, double *, void *);

void quad_per_call(benchmark::State &state, Routine routine, int iopt,
                   int ncol) {
  int face = 0, point = 0;
  const int ldres = 2;
  double xi[2] = {0.21, -0.17};
  double wgt = 0.0;
  double res[2 * 9] = {};
  for (auto _ : state) {
    int opt = iopt;
    benchmark::DoNotOptimize(
        routine(&opt, &face, &ncol, &ldres, &point, xi, &wgt, res, nullptr));
    benchmark::ClobberMemory();
  }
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
