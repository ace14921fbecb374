// Tetrahedra per call: values (option 1) and derivatives (option 2) of the
// element itself at a point given in xi.
#include <benchmark/benchmark.h>

#include "zunvek_elem.h"

namespace {

using Routine = int (*)(int *, int *, const int *, const int *, int *,
                        double *, double *, double *, void *);

void tetrahedron_per_call(benchmark::State &state, Routine routine, int iopt) {
  int element = 0, point = 0;
  const int ncol = 10, ldres = 3;
  double xi[3] = {0.21, 0.17, 0.13};
  double wgt = 0.0;
  double res[3 * 10] = {};
  for (auto _ : state) {
    int option = iopt;
    benchmark::DoNotOptimize(routine(&option, &element, &ncol, &ldres, &point,
                                     xi, &wgt, res, nullptr));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(tetrahedron_per_call, ebte4_shape, ebte4, EBOPT_SHAPE);
BENCHMARK_CAPTURE(tetrahedron_per_call, ebte4_deriv, ebte4, EBOPT_DERIV);
BENCHMARK_CAPTURE(tetrahedron_per_call, ebte10_shape, ebte10, EBOPT_SHAPE);
BENCHMARK_CAPTURE(tetrahedron_per_call, ebte10_deriv, ebte10, EBOPT_DERIV);

}  // namespace
