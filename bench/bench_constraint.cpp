// The averaging constraint per call: the driver over growing point sets
// (one allocation round, assembly, fit, solved form and copy-out), and the
// fit alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "zunvek_elem.h"

namespace {

// Points on a slightly irregular circle, the reference point above it.
std::vector<double> ring(int npt) {
  std::vector<double> xpt(3 * static_cast<std::size_t>(npt));
  xpt[2] = 1.0;
  for (int p = 1; p < npt; ++p) {
    const double a = 6.283185307179586 * p / (npt - 1);
    xpt[3 * p] = std::cos(a) * (1.0 + 0.1 * (p % 3));
    xpt[3 * p + 1] = std::sin(a);
    xpt[3 * p + 2] = 0.05 * (p % 5);
  }
  return xpt;
}

void driver(benchmark::State &state) {
  int npt = static_cast<int>(state.range(0));
  const std::vector<double> xpt = ring(npt);
  std::vector<double> cout(18 * static_cast<std::size_t>(npt - 1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ebcstd(&npt, xpt.data(), cout.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (npt - 1));
}
BENCHMARK(driver)->Arg(2)->Arg(5)->Arg(17)->Arg(65)->Arg(257)->Arg(1025);

void fit(benchmark::State &state) {
  const int points = static_cast<int>(state.range(0));
  int nrow = 3 * points;
  std::vector<double> tmat(18 * static_cast<std::size_t>(points));
  for (std::size_t k = 0; k < tmat.size(); ++k) tmat[k] = std::sin(0.37 * k);
  std::vector<double> gmat(tmat.size());
  for (auto _ : state) {
    int ierr = 0;
    benchmark::DoNotOptimize(ebkiki(&nrow, tmat.data(), tmat.data(), gmat.data(), &ierr));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(fit)->Arg(4)->Arg(64);

}  // namespace
