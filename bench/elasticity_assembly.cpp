// Assembly throughput of the elasticity host: elements per second of the
// element part (rule points, gathering, ebudnx, B^T D B, scattering) with
// the library's block path (64 elements per call) against one element per
// call of the same host code, for 20-node hexahedra and 10-node tetrahedra.
// The two are timed alternately in one process; the medians and their
// ratio are printed, and each one's time by phase (gathering the
// coordinates, the library's ebudnx, B^T D B, the scatter into the matrix)
// as shares of its median. Cross-check: both give the same matrix bit for
// bit, else the run fails.
//
//   zunvek_elasticity_bench [repetitions] [level]   (default 11 and 3)
#include <algorithm>
#include <cmath>
#include <string>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "loads.hpp"
#include "solver_blas.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"
#include "median.hpp"

namespace {

using namespace elasticity;
using host_common::cholesky_names;
using host_common::make_cholesky;
using host_common::SparseCholesky;

double seconds(const Problem &p, std::size_t block, const ScatterSlots &slots, BlockMatrix &m,
               std::vector<AssemblyTimes> &phases) {
  std::fill(m.blocks.begin(), m.blocks.end(), 0.0);
  const auto t0 = std::chrono::steady_clock::now();
  add_elements(p, block, slots, m, &phases.emplace_back());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double solve_seconds(SparseCholesky &solver, const CscUpper &a, const std::vector<double> &b,
                     std::vector<double> &x) {
  const auto t0 = std::chrono::steady_clock::now();
  solver.factor(a);
  x = solver.solve(b);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each phase's median over the repetitions, as a share of total.
void print_phases(const char *path, const std::vector<AssemblyTimes> &phases, double total) {
  auto share = [&](double AssemblyTimes::*phase) {
    std::vector<double> v;
    for (const AssemblyTimes &t : phases) v.push_back(t.*phase);
    return median(v) / total;
  };
  std::printf("  %-8s gather %5.3f  library %5.3f  B^T D B %5.3f  scatter %5.3f\n", path,
              share(&AssemblyTimes::gather), share(&AssemblyTimes::library),
              share(&AssemblyTimes::stiffness), share(&AssemblyTimes::scatter));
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
    const Problem p = make_problem(sector(*host_common::find_element_type(name), level, c), c,
                                   Material{});
    BlockMatrix blocks = block_pattern(p.mesh), single = blocks;
    const ScatterSlots slots = scatter_slots(p.mesh, blocks);
    std::vector<double> tb, ts;
    std::vector<AssemblyTimes> pb, ps;
    for (int r = 0; r < repetitions; ++r) {
      tb.push_back(seconds(p, kBlockSize, slots, blocks, pb));
      ts.push_back(seconds(p, 1, slots, single, ps));
    }
    if (blocks.blocks != single.blocks) {
      std::fprintf(stderr, "%s: the block path and one element per call differ\n", name);
      status = 1;
    }
    const double n = static_cast<double>(p.elements());
    std::printf("%-8s %8zu %16.4g %14.4g %7.2f\n", name, p.elements(), n / median(tb),
                n / median(ts), median(ts) / median(tb));
    print_phases("block 64", pb, median(tb));
    print_phases("single", ps, median(ts));
  }
  const std::vector<std::string> names = cholesky_names();
  if (names.size() < 2) return status;
  const int solver_level = std::min(level, 3);
  host_common::solver_threads();  // as the solver sets them up
  std::printf("\nserial solvers (factorisation and one solve), level %d, medians; CHOLMOD on %s\n",
              solver_level, host_common::solver_blas().c_str());
  std::printf("type         dofs  %-10s s  %-10s s   ratio\n", names[0].c_str(), names[1].c_str());
  for (const char *name : {"ebhe20", "ebte10"}) {
    const Problem p = make_problem(sector(*host_common::find_element_type(name), solver_level, c),
                                   c, Material{});
    const CscUpper a = free_upper(assemble(p, kBlockSize).matrix, p.equation);
    const std::vector<double> f = pressure_load(p, p.bore, 1.0);
    std::vector<double> b(static_cast<std::size_t>(p.equations));
    for (std::size_t d = 0; d < f.size(); ++d)
      if (p.equation[d] >= 0) b[static_cast<std::size_t>(p.equation[d])] = f[d];
    auto first = make_cholesky(names[0]), second = make_cholesky(names[1]);
    std::vector<double> t1, t2, x1, x2;
    const int runs = std::max(1, std::min(repetitions, 5));
    for (int r = 0; r < runs; ++r) {
      t1.push_back(solve_seconds(*first, a, b, x1));
      t2.push_back(solve_seconds(*second, a, b, x2));
    }
    double diff = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < x1.size(); ++i) {
      diff = std::max(diff, std::fabs(x1[i] - x2[i]));
      scale = std::max(scale, std::fabs(x1[i]));
    }
    if (!(diff <= 1e-8 * scale)) {
      std::fprintf(stderr, "%s: the two solvers' solutions differ by %g\n", name, diff / scale);
      status = 1;
    }
    std::printf("%-8s %8d  %12.4g  %12.4g %7.2f\n", name, a.n, median(t1), median(t2),
                median(t2) / median(t1));
  }
  return status;
}
