// Element routines per call: one evaluation at a point given in xi.
#include <benchmark/benchmark.h>

#include "zunvek_elem.h"

namespace {

using Routine = int (*)(int *, int *, const int *, const int *, int *,
                        double *, double *, double *, void *);

void per_call(benchmark::State &state, Routine routine, int iopt, int dim) {
  int face = 0, ncol = 20, point = 0;
  const int ldres = dim;
  double xi[3] = {0.21, 0.17, 0.13};
  double wgt = 0.0;
  double res[3 * 27] = {};
  for (auto _ : state) {
    int opt = iopt;
    benchmark::DoNotOptimize(
        routine(&opt, &face, &ncol, &ldres, &point, xi, &wgt, res, nullptr));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(per_call, ebba2_shape, ebba2, EBOPT_SHAPE, 1);
BENCHMARK_CAPTURE(per_call, ebba2_deriv, ebba2, EBOPT_DERIV, 1);
BENCHMARK_CAPTURE(per_call, ebba3_shape, ebba3, EBOPT_SHAPE, 1);
BENCHMARK_CAPTURE(per_call, ebba3_deriv, ebba3, EBOPT_DERIV, 1);

}  // namespace
