#include "petsc_system.hpp"

#include <petscksp.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "block_arrays.hpp"
#include "element_stiffness.hpp"
#include "solver_blas.hpp"
#include "sparse_cholesky.hpp"
#include "report.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

// A solve must have reduced the true residual |b - A x| to this fraction of
// |b|, whatever tolerance it stopped on (an absolute one can stop it at
// x = 0 before any iteration).
constexpr double kLargestResidualReduction = 1e-6;

// CG's default relative tolerance (of the preconditioned residual). The
// model checks ask equilibrium to 1e-10 of the nodal forces; at 1e-10 a
// bracket on 4 ranks left 5e-11 and a finer level 3.2e-10, at 1e-12 below
// 1e-12, for about 8 iterations more.
constexpr double kRelativeTolerance = 1e-12;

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

// The PETSc solve's matrix and solver: setting the supports and the
// rigid-body modes, the element matrices, the solver's setup and the
// solve with its check of the true residual.
class PetscSolve : public LinearSystem {
 public:
  explicit PetscSolve(const PetscSession &session) : session_(session) {}
  ~PetscSolve() override {
    if (ksp_) KSPDestroy(&ksp_);
    if (a_) MatDestroy(&a_);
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
    check(KSPSetTolerances(ksp_, kRelativeTolerance, PETSC_DEFAULT, PETSC_DEFAULT, 10000),
          "KSPSetTolerances");
    galerkin_products_by_hypre();
    check(KSPSetFromOptions(ksp_), "KSPSetFromOptions");
    check(KSPSetUp(ksp_), "KSPSetUp");
    MPI_Barrier(PETSC_COMM_WORLD);
    setup_seconds = MPI_Wtime() - t1;
  }

 protected:
  // On several ranks GAMG's coarse operators P^T A P by hypre's product
  // unless -matptap_via says otherwise: PETSc's own parallel product keeps
  // A P of each rank beside it, the peak of the run (ebte10 at level 5:
  // 1978/1078/587 MB per rank on 2/4/8 ranks, against 1355/693/379 by
  // hypre, for a setup 2 to 5 times as long). On one rank PETSc's serial
  // product needs no such copy (and hypre's made CG meet an indefinite
  // preconditioner there).
  void galerkin_products_by_hypre() {
    PetscBool chosen = PETSC_FALSE, hypre = PETSC_FALSE;
    check(PetscOptionsHasName(nullptr, nullptr, "-matptap_via", &chosen), "PetscOptionsHasName");
    check(PetscHasExternalPackage("hypre", &hypre), "PetscHasExternalPackage");
    if (session_.size() > 1 && !chosen && hypre)
      check(PetscOptionsSetValue(nullptr, "-matptap_via", "hypre"), "PetscOptionsSetValue");
  }

  // Symmetry supports: rows and columns of the fixed dofs (global
  // indices) become the identity, so that the matrix stays symmetric for CG.
  void zero_supports(const std::vector<PetscInt> &fixed) {
    check(MatZeroRowsColumns(a_, static_cast<PetscInt>(fixed.size()), fixed.data(), 1.0, nullptr,
                             nullptr),
          "MatZeroRowsColumns");
  }

  // Rigid-body modes from the owned nodes' coordinates (3 per node from
  // `coords`).
  void set_rigid_modes(const double *coords, std::size_t owned) {
    Vec modes_at;
    check(VecCreateMPI(PETSC_COMM_WORLD, static_cast<PetscInt>(3 * owned), PETSC_DETERMINE, &modes_at),
          "VecCreateMPI");
    check(VecSetBlockSize(modes_at, 3), "VecSetBlockSize");
    PetscScalar *x = nullptr;
    check(VecGetArray(modes_at, &x), "VecGetArray");
    std::copy(coords, coords + 3 * owned, x);
    check(VecRestoreArray(modes_at, &x), "VecRestoreArray");
    MatNullSpace rigid;
    check(MatNullSpaceCreateRigidBody(modes_at, &rigid), "MatNullSpaceCreateRigidBody");
    check(MatSetNearNullSpace(a_, rigid), "MatSetNearNullSpace");
    MatNullSpaceDestroy(&rigid);
    VecDestroy(&modes_at);
  }

  // Adds the chosen elements of every block (`mine`: the indices of a
  // block's elements to assemble), their nodes by the matrix's
  // local-to-global mapping.
  void add_elements(const Problem &problem,
                    const std::function<std::vector<std::size_t>(const ElementBlock &)> &mine_of) {
    std::vector<double> coor, dense;
    std::vector<PetscInt> index;
    BlockStiffness ke;
    for (std::size_t which = 0; which < problem.mesh.blocks.size(); ++which) {
      const ElementBlock &block = problem.mesh.blocks[which];
      const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
      const std::vector<std::size_t> mine = mine_of(block);
      StiffnessKernel kernel(*block.type, problem.material_of(which));
      const std::size_t m = 3 * nnode;
      dense.resize(m * m);
      index.resize(nnode);
      for (std::size_t first = 0; first < mine.size(); first += kBlockSize) {
        const std::size_t n = std::min(kBlockSize, mine.size() - first);
        host_common::gather_block(problem.mesh.coords, block, &mine[first], n, coor);
        kernel.compute(coor.data(), n, ke);
        problem.bases.to_local(block, &mine[first], n, ke);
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
          check(MatSetValuesBlockedLocal(a_, static_cast<PetscInt>(nnode), index.data(),
                                         static_cast<PetscInt>(nnode), index.data(), dense.data(),
                                         ADD_VALUES),
                "MatSetValuesBlockedLocal");
        }
      }
      inverted += kernel.inverted();
    }
  }

  // After the elements and the unused nodes' diagonal entries.
  void finish_assembly() {
    check(MatAssemblyBegin(a_, MAT_FINAL_ASSEMBLY), "MatAssemblyBegin");
    check(MatAssemblyEnd(a_, MAT_FINAL_ASSEMBLY), "MatAssemblyEnd");
    // Every rank reports the elements of all ranks.
    unsigned long mine = inverted, all = 0;
    MPI_Allreduce(&mine, &all, 1, MPI_UNSIGNED_LONG, MPI_SUM, PETSC_COMM_WORLD);
    inverted = all;
  }

  // Solves A x = b; the iterations, or in `failure` why the solve is not
  // to be trusted: the solver gave up, or the true residual |b - A x|,
  // whatever norm the solver watched, is not small enough (collective:
  // every rank decides alike).
  PetscInt solve_checked(Vec b, Vec x, std::string &failure) {
    check(KSPSolve(ksp_, b, x), "KSPSolve");
    KSPConvergedReason reason;
    check(KSPGetConvergedReason(ksp_, &reason), "KSPGetConvergedReason");
    PetscInt iterations = 0;
    check(KSPGetIterationNumber(ksp_, &iterations), "KSPGetIterationNumber");
    Vec r;
    check(VecDuplicate(b, &r), "VecDuplicate");
    check(MatMult(a_, x, r), "MatMult");
    check(VecAYPX(r, -1.0, b), "VecAYPX");
    PetscReal residual = 0.0, load = 0.0;
    check(VecNorm(r, NORM_2, &residual), "VecNorm");
    check(VecNorm(b, NORM_2, &load), "VecNorm");
    VecDestroy(&r);
    const double reduction = load > 0.0 ? residual / load : residual > 0.0 ? INFINITY : 0.0;
    if (reason < 0 || !(reduction <= kLargestResidualReduction))
      failure = "PETSc's solver did not converge (reason " + std::to_string(reason) + " after " +
                std::to_string(iterations) + " iterations): the residual fell to " + scientific(reduction, 2) +
                " of the load's, not below " + scientific(kLargestResidualReduction, 2);
    return iterations;
  }

  // The solution's supports set to 0, its figures, the time since t0.
  static Solution finished(const Problem &problem, Solution s, PetscInt iterations, double t0) {
    for (std::size_t d = 0; d < s.u.size(); ++d)
      if (problem.fixed[d]) s.u[d] = 0.0;
    s.iterations = static_cast<int>(iterations);
    MPI_Barrier(PETSC_COMM_WORLD);
    s.seconds = MPI_Wtime() - t0;
    return s;
  }

  void check(PetscErrorCode code, const char *what) const {
    if (code != 0)
      throw SolverError(std::string("PETSc failed in ") + what +
                        (session_.last_error().empty() ? "" : " (" + session_.last_error() + ")"));
  }

  const PetscSession &session_;
  Mat a_ = nullptr;
  KSP ksp_ = nullptr;
};

// This rank's part of a mesh (Problem::part).
class PartSystem final : public PetscSolve {
 public:
  explicit PartSystem(const PetscSession &session) : PetscSolve(session) {}
  ~PartSystem() override {
    if (x_) VecDestroy(&x_);
    if (b_) VecDestroy(&b_);
    if (map_) ISLocalToGlobalMappingDestroy(&map_);
  }

  void assemble(const Problem &problem) override {
    const Partition &part = problem.part;
    if (!part.distributed()) throw SolverError("the PETSc solve needs a mesh cut into parts");
    owned_ = part.owned;
    elements_ = problem.local_elements();
    whole_nodes_ = part.nodes;
    nodes_ = problem.mesh.node_count();
    first_ = owned_ > 0 ? part.global[0] : 0;
    std::vector<PetscInt> global(part.global.begin(), part.global.end());

    MPI_Barrier(PETSC_COMM_WORLD);
    const double t0 = MPI_Wtime();
    check(ISLocalToGlobalMappingCreate(PETSC_COMM_WORLD, 3, static_cast<PetscInt>(nodes_),
                                       global.data(), PETSC_COPY_VALUES, &map_),
          "ISLocalToGlobalMappingCreate");
    preallocate(problem);
    assemble_own(problem);
    std::vector<PetscInt> fixed;
    for (std::size_t d = 0; d < 3 * owned_; ++d)
      if (problem.fixed[d]) fixed.push_back(static_cast<PetscInt>(3 * first_ + static_cast<long long>(d)));
    zero_supports(fixed);
    MPI_Barrier(PETSC_COMM_WORLD);
    assembly_seconds = MPI_Wtime() - t0;

    set_rigid_modes(problem.mesh.coords.data(), owned_);

    // Solution and load with the ghost nodes' values beside the owned ones.
    std::vector<PetscInt> ghosts(global.begin() + static_cast<long>(owned_), global.end());
    check(VecCreateGhostBlock(PETSC_COMM_WORLD, 3, static_cast<PetscInt>(3 * owned_), PETSC_DECIDE,
                              static_cast<PetscInt>(ghosts.size()), ghosts.data(), &x_),
          "VecCreateGhostBlock");
    check(VecDuplicate(x_, &b_), "VecDuplicate");
  }

  std::optional<Spread> spread(const Solution &s) const override {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double mine[5] = {static_cast<double>(elements_), 3.0 * static_cast<double>(owned_),
                            static_cast<double>(nodes_ - owned_),
                            static_cast<double>(usage.ru_maxrss) / 1024.0, static_cast<double>(nodes_)};
    double largest[5], sum[5];
    MPI_Allreduce(mine, largest, 5, MPI_DOUBLE, MPI_MAX, PETSC_COMM_WORLD);
    MPI_Allreduce(mine, sum, 5, MPI_DOUBLE, MPI_SUM, PETSC_COMM_WORLD);
    int ranks = 1;
    MPI_Comm_size(PETSC_COMM_WORLD, &ranks);
    Spread out;
    out.ranks = ranks;
    out.elements_max = largest[0];
    out.elements_mean = sum[0] / ranks;
    out.dofs_max = largest[1];
    out.dofs_mean = sum[1] / ranks;
    out.ghosts_max = largest[2];
    out.ghosts_mean = sum[2] / ranks;
    out.peak_mb_max = largest[3];
    out.peak_mb_mean = sum[3] / ranks;
    out.nodes_max = largest[4];
    out.nodes_total = static_cast<double>(whole_nodes_);
    out.setup_s = setup_seconds;
    out.solve_s = s.seconds;
    return out;
  }

  Solution solve(const Problem &problem, const std::vector<double> &f) override {
    MPI_Barrier(PETSC_COMM_WORLD);
    const double t0 = MPI_Wtime();
    // Every rank's share of the load, the ghosts' summed into their owners.
    Vec local;
    PetscScalar *v = nullptr;
    check(VecGhostGetLocalForm(b_, &local), "VecGhostGetLocalForm");
    check(VecGetArray(local, &v), "VecGetArray");
    for (std::size_t d = 0; d < 3 * nodes_; ++d) v[d] = problem.fixed[d] ? 0.0 : f[d];
    check(VecRestoreArray(local, &v), "VecRestoreArray");
    check(VecGhostRestoreLocalForm(b_, &local), "VecGhostRestoreLocalForm");
    check(VecGhostUpdateBegin(b_, ADD_VALUES, SCATTER_REVERSE), "VecGhostUpdateBegin");
    check(VecGhostUpdateEnd(b_, ADD_VALUES, SCATTER_REVERSE), "VecGhostUpdateEnd");
    std::string failure;
    const PetscInt iterations = solve_checked(b_, x_, failure);
    if (!failure.empty()) throw SolverError(failure);
    // This rank's nodes, ghosts included, for the errors.
    check(VecGhostUpdateBegin(x_, INSERT_VALUES, SCATTER_FORWARD), "VecGhostUpdateBegin");
    check(VecGhostUpdateEnd(x_, INSERT_VALUES, SCATTER_FORWARD), "VecGhostUpdateEnd");
    Solution s;
    const PetscScalar *w = nullptr;
    check(VecGhostGetLocalForm(x_, &local), "VecGhostGetLocalForm");
    check(VecGetArrayRead(local, &w), "VecGetArrayRead");
    s.u.assign(w, w + 3 * nodes_);
    check(VecRestoreArrayRead(local, &w), "VecRestoreArrayRead");
    check(VecGhostRestoreLocalForm(x_, &local), "VecGhostRestoreLocalForm");
    return finished(problem, std::move(s), iterations, t0);
  }

 private:
  void create(Mat *m, MatType type) {
    check(MatCreate(PETSC_COMM_WORLD, m), "MatCreate");
    const PetscInt local = static_cast<PetscInt>(3 * owned_);
    check(MatSetSizes(*m, local, local, PETSC_DETERMINE, PETSC_DETERMINE), "MatSetSizes");
    check(MatSetBlockSize(*m, 3), "MatSetBlockSize");
    check(MatSetType(*m, type), "MatSetType");
  }

  // Node blocks per owned block row, inside and outside the owned
  // columns: each rank counts the rows of the nodes its elements touch,
  // ghosts included, and the owners add the ghosts' counts up. A column
  // two ranks both see is counted twice: an upper bound, exact away from
  // the ranks' interfaces.
  void preallocate(const Problem &problem) {
    const Partition &part = problem.part;
    int ranks = 1;
    MPI_Comm_size(PETSC_COMM_WORLD, &ranks);
    long long mine[2] = {first_, first_ + static_cast<long long>(owned_)};
    std::vector<long long> range(2 * static_cast<std::size_t>(ranks));
    MPI_Allgather(mine, 2, MPI_LONG_LONG, range.data(), 2, MPI_LONG_LONG, PETSC_COMM_WORLD);
    // The rank owning each node, and whether a column is in its range.
    std::vector<std::size_t> owner(nodes_);
    for (std::size_t n = 0; n < nodes_; ++n) {
      const long long g = part.global[n];
      std::size_t q = 0;
      while (!(g >= range[2 * q] && g < range[2 * q + 1])) ++q;
      owner[n] = q;
    }
    auto inside = [&](std::size_t row, std::size_t column) {
      const long long g = part.global[column];
      return g >= range[2 * owner[row]] && g < range[2 * owner[row] + 1];
    };
    Vec counts;
    std::vector<PetscInt> ghosts(part.global.begin() + static_cast<long>(owned_), part.global.end());
    check(VecCreateGhostBlock(PETSC_COMM_WORLD, 2, static_cast<PetscInt>(2 * owned_), PETSC_DECIDE,
                              static_cast<PetscInt>(ghosts.size()), ghosts.data(), &counts),
          "VecCreateGhostBlock");
    Vec local;
    PetscScalar *c = nullptr;
    check(VecGhostGetLocalForm(counts, &local), "VecGhostGetLocalForm");
    check(VecGetArray(local, &c), "VecGetArray");
    std::fill(c, c + 2 * nodes_, 0.0);
    {
      const BlockMatrix pattern = block_pattern(problem.mesh);
      for (std::size_t b = 0; b < pattern.nodes; ++b)
        for (std::size_t k = pattern.start[b]; k < pattern.start[b + 1]; ++k) {
          const std::size_t a = static_cast<std::size_t>(pattern.rows[k]);
          c[2 * a + (inside(a, b) ? 0 : 1)] += 1.0;
          if (a != b) c[2 * b + (inside(b, a) ? 0 : 1)] += 1.0;
        }
    }
    check(VecRestoreArray(local, &c), "VecRestoreArray");
    check(VecGhostRestoreLocalForm(counts, &local), "VecGhostRestoreLocalForm");
    check(VecGhostUpdateBegin(counts, ADD_VALUES, SCATTER_REVERSE), "VecGhostUpdateBegin");
    check(VecGhostUpdateEnd(counts, ADD_VALUES, SCATTER_REVERSE), "VecGhostUpdateEnd");
    PetscInt whole = 0;
    check(VecGetSize(counts, &whole), "VecGetSize");
    const PetscInt columns = whole / 2;
    std::vector<PetscInt> diag(owned_), off(owned_);
    const PetscScalar *v = nullptr;
    check(VecGetArrayRead(counts, &v), "VecGetArrayRead");
    for (std::size_t n = 0; n < owned_; ++n) {
      // At least the diagonal block, for a node no element uses.
      diag[n] = std::max<PetscInt>(1, std::min(static_cast<PetscInt>(v[2 * n]), static_cast<PetscInt>(owned_)));
      off[n] = std::min(static_cast<PetscInt>(v[2 * n + 1]), columns - static_cast<PetscInt>(owned_));
    }
    check(VecRestoreArrayRead(counts, &v), "VecRestoreArrayRead");
    VecDestroy(&counts);
    create(&a_, MATAIJ);
    // -mat_type among PETSc's options (GAMG takes AIJ only).
    check(MatSetFromOptions(a_), "MatSetFromOptions");
    check(MatXAIJSetPreallocation(a_, 3, diag.data(), off.data(), nullptr, nullptr),
          "MatXAIJSetPreallocation");
    check(MatSetLocalToGlobalMapping(a_, map_, map_), "MatSetLocalToGlobalMapping");
    check(MatSetOption(a_, MAT_NEW_NONZERO_ALLOCATION_ERR, PETSC_TRUE), "MatSetOption");
  }

  // All the part's elements.
  void assemble_own(const Problem &problem) {
    add_elements(problem, host_common::all_elements);
    // The diagonal of the nodes no element uses, for the supports' rows
    // of the identity to replace.
    for (std::size_t n = 0; n < owned_; ++n)
      if (!problem.used.empty() && !problem.used[n])
        for (std::size_t c = 0; c < 3; ++c) {
          const PetscInt row = static_cast<PetscInt>(3 * (first_ + static_cast<long long>(n)) + static_cast<long long>(c));
          check(MatSetValue(a_, row, row, 0.0, ADD_VALUES), "MatSetValue");
        }
    finish_assembly();
  }

  Vec x_ = nullptr, b_ = nullptr;
  ISLocalToGlobalMapping map_ = nullptr;
  std::size_t owned_ = 0, nodes_ = 0, elements_ = 0, whole_nodes_ = 0;
  long long first_ = 0;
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

int PetscSession::size_here() const {
  MPI_Comm here;
  MPI_Comm_split_type(PETSC_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &here);
  int n = 1;
  MPI_Comm_size(here, &n);
  MPI_Comm_free(&here);
  return n;
}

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

void PetscSession::extents(std::vector<std::array<double, 2>> &pairs) const {
  std::vector<double> v;
  for (const auto &[lo, hi] : pairs) {
    v.push_back(-lo);
    v.push_back(hi);
  }
  MPI_Allreduce(MPI_IN_PLACE, v.data(), static_cast<int>(v.size()), MPI_DOUBLE, MPI_MAX, PETSC_COMM_WORLD);
  for (std::size_t k = 0; k < pairs.size(); ++k) pairs[k] = {-v[2 * k], v[2 * k + 1]};
}

std::unique_ptr<LinearSystem> petsc_system(const PetscSession &session) {
  return std::make_unique<PartSystem>(session);
}

}  // namespace elasticity
