// Wedge routines per call: options 1 and 2 on the element at a point given
// in xi (the linear wedge also with its ten-column extras), and option 1 on
// a quadrilateral face (zeroing, the face routine's call and the scatter).
#include <benchmark/benchmark.h>

#include "zunvek_elem.h"

namespace {

using Routine = int (*)(int *, int *, const int *, const int *, int *,
                        double *, double *, double *, void *);

void wedge_per_call(benchmark::State &state, Routine routine, int iopt,
                    int iface, int ncol) {
  const int ldres = 3;
  int face = iface, point = 0;
  double xi[3] = {0.21, 0.17, 0.13};
  double wgt = 0.0;
  double res[3 * 15] = {};
  for (auto _ : state) {
    int opt = iopt;
    benchmark::DoNotOptimize(
        routine(&opt, &face, &ncol, &ldres, &point, xi, &wgt, res, nullptr));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(wedge_per_call, ebwe6_shape, ebwe6, EBOPT_SHAPE, 0, 6);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_deriv, ebwe6, EBOPT_DERIV, 0, 6);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_shape_ncol10, ebwe6, EBOPT_SHAPE, 0, 10);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_deriv_ncol10, ebwe6, EBOPT_DERIV, 0, 10);
BENCHMARK_CAPTURE(wedge_per_call, ebwe15_shape, ebwe15, EBOPT_SHAPE, 0, 15);
BENCHMARK_CAPTURE(wedge_per_call, ebwe15_deriv, ebwe15, EBOPT_DERIV, 0, 15);
BENCHMARK_CAPTURE(wedge_per_call, ebwe6_shape_face3, ebwe6, EBOPT_SHAPE, 3, 6);
BENCHMARK_CAPTURE(wedge_per_call, ebwe15_shape_face3, ebwe15, EBOPT_SHAPE, 3, 15);

}  // namespace
