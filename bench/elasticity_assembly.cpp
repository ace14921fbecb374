// Assembly throughput of the elasticity host: elements per second of the
// element part (rule points, gathering, ebudnx, B^T D B, scattering) with
// the library's block path (64 elements per call) against one element per
// call of the same host code, for 20-node hexahedra and 10-node tetrahedra.
// The two are timed alternately in one process; the medians and their
// ratio are printed. Cross-check: both give the same matrix bit for bit,
// else the run fails.
//
//   zunvek_elasticity_bench [repetitions] [level]   (default 11 and 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "stiffness_matrix.hpp"

namespace {

using namespace elasticity;

double seconds(const Problem &p, std::size_t block, BlockMatrix &m) {
  std::fill(m.blocks.begin(), m.blocks.end(), 0.0);
  const auto t0 = std::chrono::steady_clock::now();
  add_elements(p, block, m);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const int level = argc > 2 ? std::min(5, std::max(1, std::atoi(argv[2]))) : 3;
  const Cylinder c;
  std::printf("elasticity assembly, level %d, %d alternating repetitions: medians\n", level,
              repetitions);
  std::printf("type     elements  block 64 elem/s  single elem/s   ratio\n");
  int status = 0;
  for (const char *name : {"ebhe20", "ebte10"}) {
    const Problem p = make_problem(sector(*mesh_properties::find_element_type(name), level, c), c,
                                   Material{});
    BlockMatrix blocks = block_pattern(p.mesh), single = blocks;
    std::vector<double> tb, ts;
    for (int r = 0; r < repetitions; ++r) {
      tb.push_back(seconds(p, kBlockSize, blocks));
      ts.push_back(seconds(p, 1, single));
    }
    if (blocks.blocks != single.blocks) {
      std::fprintf(stderr, "%s: the block path and one element per call differ\n", name);
      status = 1;
    }
    const double n = static_cast<double>(p.elements());
    std::printf("%-8s %8zu %16.4g %14.4g %7.2f\n", name, p.elements(), n / median(tb),
                n / median(ts), median(ts) / median(tb));
  }
  return status;
}
