// The mesh-properties host measuring a mesh through the library with
// blocks of different sizes: elements per second of the whole measurement
// (rule points, gathering, ebudnx and ebux, or ebitno, ebicno and ebux,
// boundary faces included), so that the host's block size of 256 can be
// weighed against one element at a time.
#include <benchmark/benchmark.h>

#include "generators.hpp"
#include "measure.hpp"

namespace {

using namespace mesh_properties;

void measure_in_blocks(benchmark::State &state, const char *name, int level) {
  const ElementType &type = *find_element_type(name);
  const Mesh mesh = type.dim == 3 ? sector_mesh(type, level) : zone_mesh(type, level);
  const std::size_t block = static_cast<std::size_t>(state.range(0));
  std::size_t elements = 0;
  for (auto _ : state) {
    const MeshResult r = measure(mesh, block);
    benchmark::DoNotOptimize(r.rows.front().measure);
    elements += r.rows.front().elements;
  }
  state.SetItemsProcessed(static_cast<int64_t>(elements));
}

void Hex20(benchmark::State &s) { measure_in_blocks(s, "ebhe20", 4); }
void Tet10(benchmark::State &s) { measure_in_blocks(s, "ebte10", 3); }
void Quad9(benchmark::State &s) { measure_in_blocks(s, "ebqu9", 5); }

BENCHMARK(Hex20)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(Tet10)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(Quad9)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
