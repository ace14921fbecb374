// Threads, the way a host uses them: an OpenMP loop of the host hands
// disjoint blocks to ebudnx, one block of 256 20-node hexahedra per thread
// at every point of the 27-point rule, over and over (in cache: each
// thread's block stays in its core's caches). The library holds no lock and
// no shared state, so the element-points per second should grow with the
// threads; the report compares mapping_threads/<T> with T times
// mapping_threads/1. Built only when the compiler supports OpenMP.
#include <benchmark/benchmark.h>

#if defined(_OPENMP)
#include <omp.h>

#include <memory>
#include <vector>

#include "bench/mapping_rules.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::bench;

constexpr int kBlock = 256;
constexpr int kSweepsPerIteration = 8;

struct ThreadBlock {
  Array coor, dglob, jac, det;
};

void mapping_threads(benchmark::State &state) {
  const int threads = static_cast<int>(state.range(0));
  const Rule &r = rule(kHex20);
  // Every thread allocates and first touches its own block.
  std::vector<std::unique_ptr<ThreadBlock>> blocks(threads);
#pragma omp parallel num_threads(threads)
  {
    const int t = omp_get_thread_num();
    auto block = std::make_unique<ThreadBlock>();
    block->coor = aligned_copy(distorted_coordinates(r.points[0], kBlock));
    for (double &x : block->coor) x += 0.5 * t;
    block->dglob.assign(static_cast<std::size_t>(kBlock) * r.ndim * r.nnode, 0.0);
    block->jac.assign(static_cast<std::size_t>(kBlock) * r.ndim * r.ndim, 0.0);
    block->det.assign(kBlock, 0.0);
    blocks[t] = std::move(block);
  }
  for (auto _ : state) {
#pragma omp parallel num_threads(threads)
    {
      ThreadBlock &b = *blocks[omp_get_thread_num()];
      int nel = kBlock, ndim = r.ndim, nnode = r.nnode;
      for (int sweep = 0; sweep < kSweepsPerIteration; ++sweep)
        for (const Table &t : r.points)
          ebudnx(&nel, &ndim, &nnode, &nnode, b.coor.data(), t.dnat.data(), b.dglob.data(),
                 b.jac.data(), b.det.data());
    }
    benchmark::ClobberMemory();
  }
  const double per_iteration =
      static_cast<double>(threads) * kSweepsPerIteration * r.points.size() * kBlock;
  state.counters["element-points/s"] =
      benchmark::Counter(per_iteration, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = threads;
}

// 1, 2, 4, 8, ... threads up to the number of processors, that number
// included.
void thread_counts(benchmark::internal::Benchmark *b) {
  const int processors = omp_get_num_procs();
  for (int t = 1; t < processors; t *= 2) b->Arg(t);
  b->Arg(processors);
}

BENCHMARK(mapping_threads)->Apply(thread_counts)->UseRealTime();

}  // namespace
#endif
