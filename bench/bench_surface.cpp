// Surface frames per block: ebimrf, ebitrf, ebitri and ebimcl on blocks of
// six-node triangles and eight-node quadrilaterals, each next to a
// straightforward per-element version of the same work (one element at a
// time, all its passes before the next). Items are elements, so the
// reported rate is elements per second; the library's rate over the
// reference's is the ratio. Sizes 72 and 1032 stand beside 64 and 1024: a
// power of two puts every column of a block into the same cache set, which
// the reference, reading one element across all columns, suffers from
// most.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/surface_elements.hpp"
#include "tests/surface_reference.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::testing;
namespace ref = zunvek::reference;

enum class Impl { kLibrary, kReference };

struct Setup {
  SurfaceBlock block;
  std::vector<double> dnat;
  std::vector<double> fref;   // frames of the block turned a little
  std::vector<double> frame;  // output, or ebimcl's frame
  std::vector<double> vloc;
  std::vector<int> iflag;
  int ld = 2;

  Setup(const SurfaceType &type, int nel)
      : block(RandomSurfaces(1234).block(type, nel)),
        dnat(type.derivatives(type.triangle ? 0.2 : 0.3, type.triangle ? 0.3 : -0.4)),
        fref(9 * static_cast<std::size_t>(nel)),
        frame(9 * static_cast<std::size_t>(nel)),
        vloc(block.coor.size()),
        iflag(nel, 0) {
    SurfaceBlock turned = block;
    for (double &x : turned.coor) x *= 1.0001;
    for (int i = 0; i < nel; ++i) turned.at(i, 2, 1) += 0.05;
    ebitrf(&turned.nel, &ld, &turned.nnode, turned.coor.data(), dnat.data(),
           iflag.data(), fref.data());
  }
};

const SurfaceType &type_of(int index) { return surface_types()[index]; }

void run_ebimrf(benchmark::State &state, int type, Impl impl) {
  Setup s(type_of(type), static_cast<int>(state.range(0)));
  SurfaceBlock &b = s.block;
  for (auto _ : state) {
    if (impl == Impl::kLibrary)
      ebimrf(&b.nel, &s.ld, &b.nnode, b.coor.data(), s.dnat.data(), s.frame.data());
    else
      ref::imrf(&b.nel, &s.ld, &b.nnode, b.coor.data(), s.dnat.data(), s.frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.nel);
}

void run_ebitrf(benchmark::State &state, int type, Impl impl) {
  Setup s(type_of(type), static_cast<int>(state.range(0)));
  SurfaceBlock &b = s.block;
  for (auto _ : state) {
    if (impl == Impl::kLibrary)
      ebitrf(&b.nel, &s.ld, &b.nnode, b.coor.data(), s.dnat.data(), s.iflag.data(),
             s.frame.data());
    else
      ref::itrf(&b.nel, &s.ld, &b.nnode, b.coor.data(), s.dnat.data(), s.iflag.data(),
                s.frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.nel);
}

void run_ebitri(benchmark::State &state, int type, Impl impl) {
  Setup s(type_of(type), static_cast<int>(state.range(0)));
  SurfaceBlock &b = s.block;
  for (auto _ : state) {
    if (impl == Impl::kLibrary)
      ebitri(&b.nel, &s.ld, &b.nnode, b.coor.data(), s.dnat.data(), s.iflag.data(),
             s.fref.data(), s.frame.data());
    else
      ref::itri(&b.nel, &s.ld, &b.nnode, b.coor.data(), s.dnat.data(), s.iflag.data(),
                s.fref.data(), s.frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.nel);
}

void run_ebimcl(benchmark::State &state, int type, Impl impl) {
  Setup s(type_of(type), static_cast<int>(state.range(0)));
  SurfaceBlock &b = s.block;
  ebimrf(&b.nel, &s.ld, &b.nnode, b.coor.data(), s.dnat.data(), s.frame.data());
  for (auto _ : state) {
    if (impl == Impl::kLibrary)
      ebimcl(&b.nel, &b.nnode, b.coor.data(), s.frame.data(), s.vloc.data());
    else
      ref::imcl(&b.nel, &b.nnode, b.coor.data(), s.frame.data(), s.vloc.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * b.nel);
}

constexpr int kTri6 = 1, kQuad8 = 3;

#define SURFACE_BENCH(routine)                                                   \
  BENCHMARK_CAPTURE(run_##routine, tri6_library, kTri6, Impl::kLibrary)          \
      ->Arg(1)->Arg(64)->Arg(72)->Arg(1024)->Arg(1032)->Arg(4096);                                   \
  BENCHMARK_CAPTURE(run_##routine, tri6_reference, kTri6, Impl::kReference)      \
      ->Arg(1)->Arg(64)->Arg(72)->Arg(1024)->Arg(1032)->Arg(4096);                                   \
  BENCHMARK_CAPTURE(run_##routine, quad8_library, kQuad8, Impl::kLibrary)        \
      ->Arg(1)->Arg(64)->Arg(72)->Arg(1024)->Arg(1032)->Arg(4096);                                   \
  BENCHMARK_CAPTURE(run_##routine, quad8_reference, kQuad8, Impl::kReference)    \
      ->Arg(1)->Arg(64)->Arg(72)->Arg(1024)->Arg(1032)->Arg(4096)

SURFACE_BENCH(ebimrf);
SURFACE_BENCH(ebitrf);
SURFACE_BENCH(ebitri);
SURFACE_BENCH(ebimcl);

}  // namespace
