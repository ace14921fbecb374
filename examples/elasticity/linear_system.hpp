// The linear system of one problem, set up once and solved for each load:
// the serial sparse Cholesky, or PETSc across MPI ranks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sector_problem.hpp"
#include "sparse_cholesky.hpp"

namespace elasticity {

using host_common::cholesky_names;
using host_common::make_cholesky;
using host_common::SolverError;
using host_common::SparseCholesky;

struct Solution {
  std::vector<double> u;  // 3 per node, 0 at the supports
  int iterations = 0;     // 0 for a direct solve
  double seconds = 0.0;   // of this solve
};

// How a distributed solve spread over its ranks: per rank the largest and
// the mean.
struct Spread {
  int ranks = 1;
  double elements_max = 0, elements_mean = 0;  // assembled on the rank
  double dofs_max = 0, dofs_mean = 0;          // the rank's rows
  double ghosts_max = 0, ghosts_mean = 0;      // nodes held but owned by another rank
  double nodes_max = 0, nodes_total = 0;       // held on a rank; of the whole mesh
  double coupling_nodes_max = 0, coupling_nodes_total = 0;  // of the end cap's coupling: the same
  double setup_s = 0, solve_s = 0;             // preconditioner setup; this load's solve
  double peak_mb_max = 0, peak_mb_mean = 0;    // resident memory's peak so far
};

class LinearSystem {
 public:
  virtual ~LinearSystem() = default;
  // Assembles the stiffness (assembly_seconds).
  virtual void assemble(const Problem &problem) = 0;
  // Factors it or sets up the preconditioner (setup_seconds).
  virtual void prepare() = 0;
  // The name of what prepare() does, for progress lines.
  virtual const char *preparation() const = 0;
  // f: nodal forces, 3 per node (entries at supports are not read).
  virtual Solution solve(const Problem &problem, const std::vector<double> &f) = 0;
  // Collective under MPI; none for a serial solve.
  virtual std::optional<Spread> spread(const Solution &) const { return std::nullopt; }
  double assembly_seconds = 0.0;
  double setup_seconds = 0.0;
  std::size_t inverted = 0;  // elements with a non-positive determinant
};

// solver: "cholmod" or "eigen". Throws SolverError for an unknown name.
std::unique_ptr<LinearSystem> serial_system(const std::string &solver);

}  // namespace elasticity
