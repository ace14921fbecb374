// The geometric mapping the way solvers consume it, 20-node hexahedra and
// 10-node tetrahedra with the tables of the library's own element routines:
//
//   mapping_in_cache/<type>/<nel>: one block at every point of the type's
//     rule (27 Gauss points of ebhe20, the 4-point rule of ebte10), ebudnx
//     then ebux at each point into the same output arrays;
//   mapping_in_cache_reference/<type>/<nel>: the per-element reference of
//     bench/mapping_reference.hpp doing the same work on the same nodes;
//   mapping_streaming/<type>/<nel>: a mesh of 100 000 elements at one point,
//     in blocks of nel, every block's outputs in mesh-sized arrays.
//
// Counters: element-points/s (elements times points per second), flop/s
// (the additions and multiplications of the stated operations, divisions
// included, over the element-points: the report divides them by
// machine_peak_mul_add) and bytes/s for the streaming runs (bytes of the
// inputs read and the outputs written, each once, as the triad counts its
// arrays).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "bench/mapping_reference.hpp"
#include "bench/mapping_rules.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::bench;

void rates(benchmark::State &state, double element_points, double flops) {
  state.counters["element-points/s"] =
      benchmark::Counter(element_points, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["flop/s"] =
      benchmark::Counter(element_points * flops, benchmark::Counter::kIsIterationInvariantRate);
}

void mapping_in_cache(benchmark::State &state, int kind) {
  const Rule &r = rule(kind);
  int nel = static_cast<int>(state.range(0));
  int ndim = r.ndim, nnode = r.nnode;
  BlockArrays b(r, nel);
  for (auto _ : state) {
    for (const Table &t : r.points) {
      ebudnx(&nel, &ndim, &nnode, &nnode, b.coor.data(), t.dnat.data(), b.dglob.data(),
             b.jac.data(), b.det.data());
      ebux(&nel, &nnode, b.coor.data(), t.shp.data(), b.pos.data());
    }
    benchmark::ClobberMemory();
  }
  rates(state, static_cast<double>(nel) * r.points.size(), flops_per_element_point(ndim, nnode));
}

void mapping_in_cache_reference(benchmark::State &state, int kind) {
  const Rule &r = rule(kind);
  const int nel = static_cast<int>(state.range(0));
  const std::vector<double> coor = distorted_coordinates(r.points[0], nel);
  std::vector<ElementRecord> elements(static_cast<std::size_t>(nel));
  for (int e = 0; e < nel; ++e)
    for (int k = 0; k < r.nnode; ++k)
      for (int c = 0; c < 3; ++c)
        elements[e].coor[k][c] =
            coor[e + static_cast<std::size_t>(c) * nel + static_cast<std::size_t>(k) * 3 * nel];
  for (auto _ : state) {
    for (const Table &t : r.points)
      for (ElementRecord &element : elements) reference_element(element, t);
    benchmark::DoNotOptimize(elements.data());
    benchmark::ClobberMemory();
  }
  rates(state, static_cast<double>(nel) * r.points.size(), flops_per_element_point(r.ndim, r.nnode));
}

constexpr int kMeshElements = 100000;

void mapping_streaming(benchmark::State &state, int kind) {
  const Rule &r = rule(kind);
  int nel = static_cast<int>(state.range(0));
  int ndim = r.ndim, nnode = r.nnode;
  const Table &t = r.points[0];
  const int blocks = (kMeshElements + nel - 1) / nel;
  const std::size_t mesh = static_cast<std::size_t>(blocks) * nel;
  // The blocks' arrays one after the other: block b's coor at b * nel * 3 * nnode.
  const std::vector<double> one_block = distorted_coordinates(t, nel);
  Array coor(mesh * 3 * nnode);
  for (int b = 0; b < blocks; ++b)
    for (std::size_t q = 0; q < one_block.size(); ++q)
      coor[b * one_block.size() + q] = one_block[q] + 0.001 * b;
  Array dglob(mesh * ndim * nnode), jac(mesh * ndim * ndim), det(mesh), pos(mesh * 3);
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) {
      const std::size_t e0 = static_cast<std::size_t>(b) * nel;
      ebudnx(&nel, &ndim, &nnode, &nnode, coor.data() + e0 * 3 * nnode, t.dnat.data(),
             dglob.data() + e0 * ndim * nnode, jac.data() + e0 * ndim * ndim, det.data() + e0);
      ebux(&nel, &nnode, coor.data() + e0 * 3 * nnode, t.shp.data(), pos.data() + e0 * 3);
    }
    benchmark::ClobberMemory();
  }
  rates(state, static_cast<double>(mesh), flops_per_element_point(ndim, nnode));
  const double bytes = 8.0 * (3 * nnode + ndim * nnode + ndim * ndim + 1 + 3);
  state.counters["bytes/s"] =
      benchmark::Counter(bytes * static_cast<double>(mesh), benchmark::Counter::kIsIterationInvariantRate);
}

// Powers of two beside the sizes 8 above them.
void in_cache_sizes(benchmark::internal::Benchmark *b) {
  for (int nel : {64, 128, 256, 512, 1024}) b->Arg(nel)->Arg(nel + 8);
}

BENCHMARK_CAPTURE(mapping_in_cache, hex20, kHex20)->Apply(in_cache_sizes);
BENCHMARK_CAPTURE(mapping_in_cache_reference, hex20, kHex20)->Apply(in_cache_sizes);
BENCHMARK_CAPTURE(mapping_in_cache, tet10, kTet10)->Apply(in_cache_sizes);
BENCHMARK_CAPTURE(mapping_in_cache_reference, tet10, kTet10)->Apply(in_cache_sizes);
BENCHMARK_CAPTURE(mapping_streaming, hex20, kHex20)->Arg(64)->Arg(256)->UseRealTime();
BENCHMARK_CAPTURE(mapping_streaming, tet10, kTet10)->Arg(64)->Arg(256)->UseRealTime();

}  // namespace
