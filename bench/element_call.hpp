// One element-routine call per benchmark iteration, at a point given in xi
// (point number 0), into a result array large enough for any element.
#pragma once

#include <benchmark/benchmark.h>

#include "catalogue/element_catalogue.hpp"
#include "zunvek_elem.h"

namespace zunvek::bench {

using zunvek::catalogue::ElementRoutine;

struct At {
  double xi[3];
};

inline void element_per_call(benchmark::State &state, ElementRoutine routine,
                             int iopt, int iface, int ncol, int ldres, At at) {
  int face = iface, point = 0;
  double xi[3] = {at.xi[0], at.xi[1], at.xi[2]};
  double wgt = 0.0;
  double res[3 * 27] = {};
  for (auto _ : state) {
    int opt = iopt;
    benchmark::DoNotOptimize(
        routine(&opt, &face, &ncol, &ldres, &point, xi, &wgt, res, nullptr));
    benchmark::ClobberMemory();
  }
}

}  // namespace zunvek::bench
