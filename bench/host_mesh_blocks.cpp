// The mesh-properties host measuring a mesh through the library with
// blocks of different sizes: elements per second of the whole measurement
// (rule points, gathering, ebudnx and ebux, or ebitno, ebicno and ebux,
// boundary faces included), so that the host's block size
// (kDefaultBlockSize, examples/mesh_properties/measure.hpp) can be weighed
// against its neighbours and against one element at a time.
//
//   <type>/<size>: the measurement in blocks of size;
//   <type>_paired/<size>: the same, alternating in every iteration with a
//     measurement in the host's block size; counter "x host block" is the
//     speed of size over that of the host's size (as the machine's speed
//     drifts, only this ratio is fit to choose by).
#include <benchmark/benchmark.h>

#include <chrono>

#include "generators.hpp"
#include "measure.hpp"

namespace {

using namespace host_common;
using namespace mesh_properties;
using Clock = std::chrono::steady_clock;

Mesh mesh_of(const char *name, int level) {
  const ElementType &type = *find_element_type(name);
  return type.dim == 3 ? sector_mesh(type, level) : zone_mesh(type, level);
}

void measure_in_blocks(benchmark::State &state, const char *name, int level) {
  const Mesh mesh = mesh_of(name, level);
  const std::size_t block = static_cast<std::size_t>(state.range(0));
  std::size_t elements = 0;
  for (auto _ : state) {
    const MeshResult r = measure(mesh, block);
    benchmark::DoNotOptimize(r.rows.front().measure);
    elements += r.rows.front().elements;
  }
  state.SetItemsProcessed(static_cast<int64_t>(elements));
}

void measure_paired(benchmark::State &state, const char *name, int level) {
  const Mesh mesh = mesh_of(name, level);
  const std::size_t block = static_cast<std::size_t>(state.range(0));
  double mine = 0.0, host = 0.0;
  bool first = true;
  for (auto _ : state) {
    // The order swaps from iteration to iteration.
    for (int side = 0; side < 2; ++side) {
      const bool measure_mine = (side == 0) == first;
      const auto start = Clock::now();
      const MeshResult r = measure(mesh, measure_mine ? block : kDefaultBlockSize);
      benchmark::DoNotOptimize(r.rows.front().measure);
      (measure_mine ? mine : host) += std::chrono::duration<double>(Clock::now() - start).count();
    }
    first = !first;
  }
  state.counters["x host block"] = host / mine;
}

void Hex20(benchmark::State &s) { measure_in_blocks(s, "ebhe20", 4); }
void Tet10(benchmark::State &s) { measure_in_blocks(s, "ebte10", 3); }
void Quad9(benchmark::State &s) { measure_in_blocks(s, "ebqu9", 5); }
void Hex20_paired(benchmark::State &s) { measure_paired(s, "ebhe20", 4); }
void Tet10_paired(benchmark::State &s) { measure_paired(s, "ebte10", 3); }
void Quad9_paired(benchmark::State &s) { measure_paired(s, "ebqu9", 5); }

void sizes(benchmark::internal::Benchmark *b) {
  for (int n : {1, 16, 32, 64, 128, 256, 1024}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(Hex20)->Apply(sizes);
BENCHMARK(Tet10)->Apply(sizes);
BENCHMARK(Quad9)->Apply(sizes);
BENCHMARK(Hex20_paired)->Apply(sizes);
BENCHMARK(Tet10_paired)->Apply(sizes);
BENCHMARK(Quad9_paired)->Apply(sizes);

}  // namespace
