// The distributed solve through PETSc: every rank holds its part of the
// mesh (mesh_partition.hpp), assembles its elements through the library
// into a preallocated MPIAIJ matrix by its local-to-global mapping, and
// conjugate gradients with PETSc's algebraic multigrid, given the
// rigid-body modes of the owned nodes as near-null space, solve it; the
// solution comes back with the ghost nodes' values, on each rank its part.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "linear_system.hpp"

namespace elasticity {

// How a run ended on one rank: its exit status and the message that goes
// with it (none for 0 and 1).
struct Outcome {
  int status = 0;
  std::string message;
};

// PETSc (and MPI) initialised with the given options for the object's
// lifetime; one per process.
class PetscSession {
 public:
  PetscSession(const std::string &program, const std::vector<std::string> &options);
  ~PetscSession();
  PetscSession(const PetscSession &) = delete;
  PetscSession &operator=(const PetscSession &) = delete;
  int rank() const { return rank_; }
  int size() const { return size_; }
  int size_here() const;  // ranks on this machine (sharing its memory)
  // True on every rank when `mine` is true on every rank (collective): a
  // failure one rank meets before the collective work stops them all.
  bool every_rank(bool mine) const;
  // Collective, once at the end of a run on every rank whatever happened:
  // the highest status of all ranks and the message of the lowest rank
  // that has it, on every rank.
  Outcome agree(const Outcome &mine) const;
  // PETSc's message of the latest error, kept by the host's own error
  // handler (installed on every rank, printing nothing).
  const std::string &last_error() const { return error_; }
  // Each (lowest, highest) pair over every rank (collective).
  void extents(std::vector<std::array<double, 2>> &pairs) const;

 private:
  std::string error_;
  std::vector<std::string> args_;
  std::vector<char *> argv_;
  int rank_ = 0, size_ = 1;
};

// Defaults CG, GAMG and a relative tolerance of 1e-12; PETSc's options
// (-ksp_type, -pc_type, -ksp_rtol, -ksp_monitor, ...) override them.
std::unique_ptr<LinearSystem> petsc_system(const PetscSession &session);

}  // namespace elasticity
