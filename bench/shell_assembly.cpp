// Assembly throughput of the shell host: microseconds per element and per
// integration point (in-plane rule point times thickness point) of the
// element part (rule points, ebitrf, ebib3r, ebimcl, tying, B^T D B,
// scattering) with the library's block path (64 elements per call)
// against one element per call of the same host code, on the pinched
// hemisphere, for the five surface types; then the solve (factorisation
// and one solve) of the same model. The two assembly paths are timed
// alternately in one process; medians and their ratio are printed.
// Cross-check: both give the same matrix bit for bit, else the run fails.
//
//   zunvek_shell_bench [repetitions] [per side]   (default 11 and 32)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "obstacle_course.hpp"
#include "shell_system.hpp"
#include "median.hpp"

namespace {

using namespace shell;

double assembly_seconds(const Model &m, const TypeData &data, std::size_t block, NodeBlockMatrix &k) {
  std::fill(k.blocks.begin(), k.blocks.end(), 0.0);
  const auto t0 = std::chrono::steady_clock::now();
  add_elements(m, data, block, k);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const int per_side = argc > 2 ? std::min(64, std::max(2, std::atoi(argv[2]))) : 32;
  std::printf("shell assembly, pinched hemisphere %d per side, %d alternating repetitions: medians\n",
              per_side, repetitions);
  std::printf("type   elements points  block us/elem  us/point  single us/elem  ratio   solve s\n");
  int status = 0;
  const Benchmark &b = *find_benchmark("pinched-hemisphere");
  for (const ElementType *type : shell_types()) {
    const TypeData data = type_data(*type);
    const Model m = b.build(*type, per_side);
    NodeBlockMatrix blocks = node_pattern(m), single = blocks;
    std::vector<double> tb, ts, tsolve;
    for (int r = 0; r < repetitions; ++r) {
      tb.push_back(assembly_seconds(m, data, kBlockSize, blocks));
      ts.push_back(assembly_seconds(m, data, 1, single));
    }
    if (blocks.blocks != single.blocks) {
      std::fprintf(stderr, "%s: the block path and one element per call differ\n", type->name);
      status = 1;
    }
    for (int r = 0; r < std::max(1, std::min(repetitions, 5)); ++r)
      tsolve.push_back(solve(m, data, "").solve_seconds);
    const double n = static_cast<double>(m.block().size());
    const double points = static_cast<double>(data.points.size() * 2);
    std::printf("%-6s %8.0f %6.0f %14.2f %9.3f %15.2f %6.2f %9.3f\n", type->name, n, points,
                1e6 * median(tb) / n, 1e6 * median(tb) / (n * points), 1e6 * median(ts) / n,
                median(ts) / median(tb), median(tsolve));
  }
  return status;
}
