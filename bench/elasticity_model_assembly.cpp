// Assembly speed of the elasticity host on a model's mixed mesh against its
// embedded meshes: per solid type, elements per second of the element part
// (rule points, gathering, ebudnx, B^T D B, scattering through the
// precomputed slots; blocks of 64) on
// that type's elements of the mixed mesh and on the embedded sector of the
// same type at the level nearest in size, timed alternately in one process;
// medians and their ratio.
//
//   zunvek_elasticity_model_bench MODEL [refinements] [order] [repetitions] [as-read]
//   (defaults 0, as meshed, 5; as-read: the file's numbering, not the host's),
//   e.g. the bracket refined 3 times: ~1.2e6 elements
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "gmsh_io.hpp"
#include "gmsh_model.hpp"
#include "model_problem.hpp"
#include "stiffness_matrix.hpp"
#include "median.hpp"

namespace {

using namespace elasticity;

double seconds(const Problem &p, const ScatterSlots &slots, BlockMatrix &m) {
  std::fill(m.blocks.begin(), m.blocks.end(), 0.0);
  const auto t0 = std::chrono::steady_clock::now();
  add_elements(p, kBlockSize, slots, m);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODEL [refinements] [order] [repetitions] [as-read]\n", argv[0]);
    return 2;
  }
  const std::string model = argv[1];
  const int refinements = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
  const int order = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  const int repetitions = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  Mesh mixed;
  try {
    host_common::GmshSession gmsh;
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zunvek-model-bench-XXXXXX";
    if (!::mkdtemp(dir.data())) return 3;
    const std::string msh = dir + "/model.msh";
    host_common::mesh_model(model, refinements, order, msh);
    mixed = host_common::read_gmsh_file(msh);
    std::remove(msh.c_str());
    ::rmdir(dir.c_str());
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  // As the host numbers a model: solids only, in space-filling-curve order.
  std::vector<ElementBlock> solids;
  for (ElementBlock &b : mixed.blocks)
    if (b.type->dim == 3) solids.push_back(std::move(b));
  mixed.blocks = std::move(solids);
  if (!(argc > 5 && std::strcmp(argv[5], "as-read") == 0)) renumber_for_locality(mixed);
  std::size_t total = 0;
  for (const ElementBlock &b : mixed.blocks)
    if (b.type->dim == 3) total += b.size();
  std::printf("elasticity assembly, %s refined %d times: %zu solid elements; %d alternating "
              "repetitions, medians\n",
              model.c_str(), refinements, total, repetitions);
  std::printf("type      mixed elem  mixed elem/s  embedded (level, elem)  embedded elem/s  ratio\n");
  const Cylinder c;
  struct Phases {
    const char *type;
    AssemblyTimes mixed, embedded;
    double n_mixed, n_embedded;
  };
  std::vector<Phases> phases;
  for (const ElementBlock &block : mixed.blocks) {
    if (block.type->dim != 3) continue;
    Problem part;
    part.mesh.coords = mixed.coords;
    part.mesh.blocks = {block};
    // The embedded level nearest in element count (8 times per level).
    int level = 1;
    std::size_t count = sector(*block.type, 1, c).blocks.front().size();
    while (level < 6 && count * 8 <= block.size() * 3) {
      ++level;
      count *= 8;
    }
    Problem embedded;
    embedded.mesh = sector(*block.type, level, c);
    BlockMatrix mm = block_pattern(part.mesh), me = block_pattern(embedded.mesh);
    const ScatterSlots sm = scatter_slots(part.mesh, mm), se = scatter_slots(embedded.mesh, me);
    std::vector<double> tm, te;
    for (int r = 0; r < repetitions; ++r) {
      tm.push_back(seconds(part, sm, mm));
      te.push_back(seconds(embedded, se, me));
    }
    // Where the time goes, per element (one timed pass each, in ns).
    AssemblyTimes pm, pe;
    add_elements(part, kBlockSize, sm, mm, &pm);
    add_elements(embedded, kBlockSize, se, me, &pe);
    phases.push_back({block.type->name, pm, pe, static_cast<double>(block.size()),
                      static_cast<double>(embedded.local_elements())});
    const double nm = static_cast<double>(block.size()), ne = static_cast<double>(embedded.local_elements());
    std::printf("%-8s %11zu %13.4g  %5d %14zu %16.4g %6.3f\n", block.type->name, block.size(),
                nm / median(tm), level, embedded.local_elements(), ne / median(te),
                (nm / median(tm)) / (ne / median(te)));
  }
  std::printf("\nper element, ns (mixed / embedded): gather, library, stiffness, scatter\n");
  for (const Phases &p : phases) {
    auto ns = [](double t, double n) { return 1e9 * t / n; };
    std::printf("%-8s %6.0f / %-6.0f %6.0f / %-6.0f %6.0f / %-6.0f %6.0f / %-6.0f\n", p.type,
                ns(p.mixed.gather, p.n_mixed), ns(p.embedded.gather, p.n_embedded),
                ns(p.mixed.library, p.n_mixed), ns(p.embedded.library, p.n_embedded),
                ns(p.mixed.stiffness, p.n_mixed), ns(p.embedded.stiffness, p.n_embedded),
                ns(p.mixed.scatter, p.n_mixed), ns(p.embedded.scatter, p.n_embedded));
  }
  return 0;
}
