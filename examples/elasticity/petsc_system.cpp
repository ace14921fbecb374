#include "petsc_system.hpp"

#include <petscksp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "block_arrays.hpp"
#include "element_stiffness.hpp"
#include "solver_blas.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

// A solve must have reduced the true residual |b - A x| to this fraction of
// |b|, whatever tolerance it stopped on (an absolute one can stop it at
// x = 0 before any iteration).
constexpr double kLargestResidualReduction = 1e-6;

std::string sci(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2e", v);
  return text;
}

// The host's own handler on every rank: PETSc's message kept for the
// host's, nothing printed. (PETSc's default prints on the first rank only
// and ends the others after 10 s with status 0.)
PetscErrorCode keep_message(MPI_Comm, int, const char *function, const char *, PetscErrorCode code,
                            PetscErrorType type, const char *message, void *context) {
  auto *kept = static_cast<std::string *>(context);
  if (type == PETSC_ERROR_INITIAL)
    *kept = std::string(function ? function : "PETSc") + ": " + (message ? message : "an error");
  return code;
}

class PetscSystem final : public LinearSystem {
 public:
  explicit PetscSystem(const PetscSession &session) : session_(session) {}
  ~PetscSystem() override {
    if (ksp_) KSPDestroy(&ksp_);
    if (a_) MatDestroy(&a_);
  }

  void assemble(const Problem &problem) override {
    MPI_Comm_rank(PETSC_COMM_WORLD, &rank_);
    MPI_Comm_size(PETSC_COMM_WORLD, &size_);
    const std::size_t nodes = problem.mesh.node_count();
    first_.resize(static_cast<std::size_t>(size_) + 1);
    for (int r = 0; r <= size_; ++r)
      first_[static_cast<std::size_t>(r)] =
          nodes * static_cast<std::size_t>(r) / static_cast<std::size_t>(size_);
    lo_ = first_[static_cast<std::size_t>(rank_)];
    hi_ = first_[static_cast<std::size_t>(rank_) + 1];

    MPI_Barrier(PETSC_COMM_WORLD);
    const double t0 = MPI_Wtime();
    preallocate(problem);
    assemble_own(problem);
    // Symmetry supports: rows and columns of the fixed dofs become the
    // identity, so that the matrix stays symmetric for CG.
    std::vector<PetscInt> fixed;
    for (std::size_t d = 3 * lo_; d < 3 * hi_; ++d)
      if (problem.fixed[d]) fixed.push_back(static_cast<PetscInt>(d));
    check(MatZeroRowsColumns(a_, static_cast<PetscInt>(fixed.size()), fixed.data(), 1.0, nullptr,
                             nullptr),
          "MatZeroRowsColumns");
    MPI_Barrier(PETSC_COMM_WORLD);
    assembly_seconds = MPI_Wtime() - t0;

    // Rigid-body modes from the owned nodes' coordinates.
    Vec coords;
    check(VecCreateMPI(PETSC_COMM_WORLD, static_cast<PetscInt>(3 * (hi_ - lo_)), PETSC_DETERMINE, &coords),
          "VecCreateMPI");
    check(VecSetBlockSize(coords, 3), "VecSetBlockSize");
    PetscScalar *x = nullptr;
    check(VecGetArray(coords, &x), "VecGetArray");
    std::copy(problem.mesh.coords.begin() + static_cast<long>(3 * lo_),
              problem.mesh.coords.begin() + static_cast<long>(3 * hi_), x);
    check(VecRestoreArray(coords, &x), "VecRestoreArray");
    MatNullSpace rigid;
    check(MatNullSpaceCreateRigidBody(coords, &rigid), "MatNullSpaceCreateRigidBody");
    check(MatSetNearNullSpace(a_, rigid), "MatSetNearNullSpace");
    MatNullSpaceDestroy(&rigid);
    VecDestroy(&coords);
  }

  const char *preparation() const override { return "preconditioner setup"; }

  void prepare() override {
    MPI_Barrier(PETSC_COMM_WORLD);
    const double t1 = MPI_Wtime();
    check(KSPCreate(PETSC_COMM_WORLD, &ksp_), "KSPCreate");
    check(KSPSetOperators(ksp_, a_, a_), "KSPSetOperators");
    check(KSPSetType(ksp_, KSPCG), "KSPSetType");
    PC pc;
    check(KSPGetPC(ksp_, &pc), "KSPGetPC");
    check(PCSetType(pc, PCGAMG), "PCSetType");
    check(KSPSetTolerances(ksp_, 1e-10, PETSC_DEFAULT, PETSC_DEFAULT, 10000), "KSPSetTolerances");
    check(KSPSetFromOptions(ksp_), "KSPSetFromOptions");
    check(KSPSetUp(ksp_), "KSPSetUp");
    MPI_Barrier(PETSC_COMM_WORLD);
    setup_seconds = MPI_Wtime() - t1;
  }

  Solution solve(const Problem &problem, const std::vector<double> &f) override {
    MPI_Barrier(PETSC_COMM_WORLD);
    const double t0 = MPI_Wtime();
    Vec b, x;
    check(MatCreateVecs(a_, &x, &b), "MatCreateVecs");
    PetscScalar *v = nullptr;
    check(VecGetArray(b, &v), "VecGetArray");
    for (std::size_t d = 3 * lo_; d < 3 * hi_; ++d) v[d - 3 * lo_] = problem.fixed[d] ? 0.0 : f[d];
    check(VecRestoreArray(b, &v), "VecRestoreArray");
    check(KSPSolve(ksp_, b, x), "KSPSolve");
    KSPConvergedReason reason;
    check(KSPGetConvergedReason(ksp_, &reason), "KSPGetConvergedReason");
    PetscInt iterations = 0;
    check(KSPGetIterationNumber(ksp_, &iterations), "KSPGetIterationNumber");
    // The true residual, whatever norm the solver watched (collective:
    // every rank decides alike).
    Vec r;
    check(VecDuplicate(b, &r), "VecDuplicate");
    check(MatMult(a_, x, r), "MatMult");
    check(VecAYPX(r, -1.0, b), "VecAYPX");
    PetscReal residual = 0.0, load = 0.0;
    check(VecNorm(r, NORM_2, &residual), "VecNorm");
    check(VecNorm(b, NORM_2, &load), "VecNorm");
    VecDestroy(&r);
    const double reduction = load > 0.0 ? residual / load : residual > 0.0 ? INFINITY : 0.0;
    if (reason < 0 || !(reduction <= kLargestResidualReduction)) {
      VecDestroy(&b);
      VecDestroy(&x);
      throw SolverError("PETSc's solver did not converge (reason " + std::to_string(reason) +
                        " after " + std::to_string(iterations) +
                        " iterations): the residual fell to " + sci(reduction) +
                        " of the load's, not below " + sci(kLargestResidualReduction));
    }
    // Every rank gets the whole solution for the errors.
    VecScatter all;
    Vec whole;
    check(VecScatterCreateToAll(x, &all, &whole), "VecScatterCreateToAll");
    check(VecScatterBegin(all, x, whole, INSERT_VALUES, SCATTER_FORWARD), "VecScatterBegin");
    check(VecScatterEnd(all, x, whole, INSERT_VALUES, SCATTER_FORWARD), "VecScatterEnd");
    Solution s;
    const PetscScalar *w = nullptr;
    check(VecGetArrayRead(whole, &w), "VecGetArrayRead");
    s.u.assign(w, w + f.size());
    check(VecRestoreArrayRead(whole, &w), "VecRestoreArrayRead");
    VecScatterDestroy(&all);
    VecDestroy(&whole);
    VecDestroy(&b);
    VecDestroy(&x);
    for (std::size_t d = 0; d < s.u.size(); ++d)
      if (problem.fixed[d]) s.u[d] = 0.0;
    s.iterations = static_cast<int>(iterations);
    MPI_Barrier(PETSC_COMM_WORLD);
    s.seconds = MPI_Wtime() - t0;
    return s;
  }

 private:
  int owner(int node) const {
    return static_cast<int>(std::upper_bound(first_.begin(), first_.end(),
                                             static_cast<std::size_t>(node)) -
                            first_.begin()) - 1;
  }

  // Nonzeros per owned row, inside and outside the owned columns, from the
  // node pairs that share an element.
  void preallocate(const Problem &problem) {
    const BlockMatrix pattern = block_pattern(problem.mesh);
    const std::size_t own = hi_ - lo_;
    std::vector<PetscInt> diag(3 * own, 0), off(3 * own, 0);
    auto count = [&](std::size_t row, std::size_t column) {
      if (row < lo_ || row >= hi_) return;
      const bool inside = column >= lo_ && column < hi_;
      for (std::size_t c = 0; c < 3; ++c) (inside ? diag : off)[3 * (row - lo_) + c] += 3;
    };
    for (std::size_t b = 0; b < pattern.nodes; ++b)
      for (std::size_t k = pattern.start[b]; k < pattern.start[b + 1]; ++k) {
        const std::size_t a = static_cast<std::size_t>(pattern.rows[k]);
        count(a, b);
        if (a != b) count(b, a);
      }
    // A node no element uses has no entries but its diagonal, set to 1
    // with the supports' (it is left out alike).
    for (PetscInt &d : diag) d = std::max<PetscInt>(d, 3);
    check(MatCreate(PETSC_COMM_WORLD, &a_), "MatCreate");
    const PetscInt local = static_cast<PetscInt>(3 * own);
    check(MatSetSizes(a_, local, local, PETSC_DETERMINE, PETSC_DETERMINE), "MatSetSizes");
    check(MatSetType(a_, MATAIJ), "MatSetType");
    check(MatSetBlockSize(a_, 3), "MatSetBlockSize");
    check(MatSeqAIJSetPreallocation(a_, 0, diag.data()), "MatSeqAIJSetPreallocation");
    check(MatMPIAIJSetPreallocation(a_, 0, diag.data(), 0, off.data()), "MatMPIAIJSetPreallocation");
    check(MatSetOption(a_, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_TRUE), "MatSetOption");
  }

  void assemble_own(const Problem &problem) {
    std::vector<double> coor, dense;
    std::vector<PetscInt> index;
    BlockStiffness ke;
    for (std::size_t which = 0; which < problem.mesh.blocks.size(); ++which) {
      const ElementBlock &block = problem.mesh.blocks[which];
      const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
      std::vector<std::size_t> mine;
      for (std::size_t e = 0; e < block.size(); ++e)
        if (owner(block.nodes[e * nnode]) == rank_) mine.push_back(e);
      StiffnessKernel kernel(*block.type, problem.material_of(which));
      const std::size_t m = 3 * nnode;
      dense.resize(m * m);
      index.resize(nnode);
      for (std::size_t first = 0; first < mine.size(); first += kBlockSize) {
        const std::size_t n = std::min(kBlockSize, mine.size() - first);
        host_common::gather_block(problem.mesh.coords, block, &mine[first], n, coor);
        kernel.compute(coor.data(), n, ke);
        for (std::size_t e = 0; e < n; ++e) {
          const int *nodes = &block.nodes[mine[first + e] * nnode];
          // The full element matrix, row by row, from its upper pairs.
          for (int b = 0; b < ke.nnode; ++b)
            for (int a = 0; a <= b; ++a)
              for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                  const double v = ke.at(e, a, b, i + 3 * j);
                  const std::size_t r = static_cast<std::size_t>(3 * a + i),
                                    c = static_cast<std::size_t>(3 * b + j);
                  dense[r * m + c] = v;
                  dense[c * m + r] = v;
                }
          for (std::size_t k = 0; k < nnode; ++k) index[k] = nodes[k];
          check(MatSetValuesBlocked(a_, static_cast<PetscInt>(nnode), index.data(),
                                    static_cast<PetscInt>(nnode), index.data(), dense.data(),
                                    ADD_VALUES),
                "MatSetValuesBlocked");
        }
      }
      inverted += kernel.inverted();
    }
    // The diagonal of the nodes no element uses, for the supports' rows
    // of the identity to replace.
    for (std::size_t n = lo_; n < hi_; ++n)
      if (!problem.used[n])
        for (std::size_t c = 0; c < 3; ++c)
          check(MatSetValue(a_, static_cast<PetscInt>(3 * n + c), static_cast<PetscInt>(3 * n + c), 0.0,
                            ADD_VALUES),
                "MatSetValue");
    check(MatAssemblyBegin(a_, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
    check(MatAssemblyEnd(a_, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
    // Every rank reports the elements of all ranks.
    unsigned long mine = inverted, all = 0;
    MPI_Allreduce(&mine, &all, 1, MPI_UNSIGNED_LONG, MPI_SUM, PETSC_COMM_WORLD);
    inverted = all;
  }

  void check(PetscErrorCode code, const char *what) const {
    if (code != 0)
      throw SolverError(std::string("PETSc failed in ") + what +
                        (session_.last_error().empty() ? "" : " (" + session_.last_error() + ")"));
  }

  const PetscSession &session_;
  Mat a_ = nullptr;
  KSP ksp_ = nullptr;
  int rank_ = 0, size_ = 1;
  std::vector<std::size_t> first_;
  std::size_t lo_ = 0, hi_ = 0;
};

}  // namespace

PetscSession::PetscSession(const std::string &program, const std::vector<std::string> &options) {
  args_.push_back(program);
  args_.insert(args_.end(), options.begin(), options.end());
  for (std::string &a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  int argc = static_cast<int>(args_.size());
  char **argv = argv_.data();
  if (PetscInitialize(&argc, &argv, nullptr, nullptr) != 0)
    throw SolverError("PETSc could not be initialised");
  PetscPushErrorHandler(keep_message, &error_);
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank_);
  MPI_Comm_size(PETSC_COMM_WORLD, &size_);
  // PETSc's BLAS calls reach the serial solver's OpenBLAS too: one thread
  // per rank, the ranks share the cores.
  host_common::solver_blas_single_thread();
}

PetscSession::~PetscSession() { PetscFinalize(); }

bool PetscSession::every_rank(bool mine) const {
  int in = mine ? 1 : 0, all = 0;
  MPI_Allreduce(&in, &all, 1, MPI_INT, MPI_LAND, PETSC_COMM_WORLD);
  return all != 0;
}

Outcome PetscSession::agree(const Outcome &mine) const {
  // The highest status, from the lowest rank that has it, with its message.
  struct {
    int status, rank;
  } in{mine.status, rank_}, out{0, 0};
  MPI_Allreduce(&in, &out, 1, MPI_2INT, MPI_MAXLOC, PETSC_COMM_WORLD);
  Outcome agreed{out.status, rank_ == out.rank ? mine.message : std::string()};
  if (out.status == 0) return agreed;
  unsigned long length = agreed.message.size();
  MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG, out.rank, PETSC_COMM_WORLD);
  agreed.message.resize(length);
  MPI_Bcast(agreed.message.data(), static_cast<int>(length), MPI_CHAR, out.rank, PETSC_COMM_WORLD);
  return agreed;
}

std::unique_ptr<LinearSystem> petsc_system(const PetscSession &session) {
  return std::make_unique<PetscSystem>(session);
}

}  // namespace elasticity
