#include "sparse_cholesky.hpp"

#include "solver_blas.hpp"

#if ZUNVEK_HAVE_CHOLMOD
#include <cholmod.h>
#endif
#if ZUNVEK_HAVE_EIGEN
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#endif

namespace host_common {
namespace {

#if ZUNVEK_HAVE_CHOLMOD
// CHOLMOD's supernodal factorisation with its default ordering (AMD, or
// METIS where it is better).
class Cholmod final : public SparseCholesky {
 public:
  Cholmod() {
    solver_threads();
    cholmod_l_start(&common_);
  }
  ~Cholmod() override {
    if (factor_) cholmod_l_free_factor(&factor_, &common_);
    cholmod_l_finish(&common_);
  }
  Cholmod(const Cholmod &) = delete;
  Cholmod &operator=(const Cholmod &) = delete;

  void factor(const CscUpper &a) override {
    const std::size_t nnz = a.row.size();
    cholmod_sparse *m = cholmod_l_allocate_sparse(static_cast<std::size_t>(a.n),
                                                  static_cast<std::size_t>(a.n), nnz, 1, 1, 1,
                                                  CHOLMOD_REAL, &common_);
    if (!m) throw SolverError("CHOLMOD could not hold the matrix (out of memory)");
    std::copy(a.column_start.begin(), a.column_start.end(), static_cast<SuiteSparse_long *>(m->p));
    std::copy(a.row.begin(), a.row.end(), static_cast<SuiteSparse_long *>(m->i));
    std::copy(a.value.begin(), a.value.end(), static_cast<double *>(m->x));
    if (factor_) cholmod_l_free_factor(&factor_, &common_);
    factor_ = cholmod_l_analyze(m, &common_);
    const bool analysed = factor_ != nullptr;
    if (analysed) cholmod_l_factorize(m, factor_, &common_);
    cholmod_l_free_sparse(&m, &common_);
    if (!analysed || common_.status == CHOLMOD_OUT_OF_MEMORY)
      throw SolverError("CHOLMOD ran out of memory");
    if (common_.status == CHOLMOD_NOT_POSDEF || factor_->minor < factor_->n)
      throw SolverError("the stiffness matrix is not positive definite (CHOLMOD)");
    if (common_.status < CHOLMOD_OK) throw SolverError("CHOLMOD failed");
    n_ = a.n;
  }

  std::vector<double> solve(const std::vector<double> &b) override {
    cholmod_dense *rhs = cholmod_l_allocate_dense(static_cast<std::size_t>(n_), 1,
                                                  static_cast<std::size_t>(n_), CHOLMOD_REAL,
                                                  &common_);
    if (!rhs) throw SolverError("CHOLMOD ran out of memory");
    std::copy(b.begin(), b.end(), static_cast<double *>(rhs->x));
    cholmod_dense *x = cholmod_l_solve(CHOLMOD_A, factor_, rhs, &common_);
    cholmod_l_free_dense(&rhs, &common_);
    if (!x) throw SolverError("CHOLMOD's solve failed");
    const double *v = static_cast<const double *>(x->x);
    std::vector<double> out(v, v + n_);
    cholmod_l_free_dense(&x, &common_);
    return out;
  }

  double factor_nonzeros() const override { return common_.lnz; }

 private:
  cholmod_common common_{};
  cholmod_factor *factor_ = nullptr;
  int n_ = 0;
};
#endif

#if ZUNVEK_HAVE_EIGEN
// Eigen's simplicial LL^T with its approximate minimum degree ordering.
class EigenCholesky final : public SparseCholesky {
 public:
  void factor(const CscUpper &a) override {
    // Eigen's compressed columns, upper triangle, the same arrays.
    std::vector<Eigen::Triplet<double, long>> t;
    t.reserve(a.row.size());
    for (int c = 0; c < a.n; ++c)
      for (long k = a.column_start[static_cast<std::size_t>(c)];
           k < a.column_start[static_cast<std::size_t>(c) + 1]; ++k)
        t.emplace_back(a.row[static_cast<std::size_t>(k)], c, a.value[static_cast<std::size_t>(k)]);
    Eigen::SparseMatrix<double, Eigen::ColMajor, long> m(a.n, a.n);
    m.setFromTriplets(t.begin(), t.end());
    solver_.compute(m);
    if (solver_.info() != Eigen::Success)
      throw SolverError("the stiffness matrix is not positive definite (Eigen)");
    const auto &l = solver_.matrixL();
    nonzeros_ = static_cast<double>(l.nestedExpression().nonZeros());
  }
  std::vector<double> solve(const std::vector<double> &b) override {
    Eigen::Map<const Eigen::VectorXd> rhs(b.data(), static_cast<long>(b.size()));
    Eigen::VectorXd x = solver_.solve(rhs);
    return std::vector<double>(x.data(), x.data() + x.size());
  }
  double factor_nonzeros() const override { return nonzeros_; }

 private:
  Eigen::SimplicialLLT<Eigen::SparseMatrix<double, Eigen::ColMajor, long>, Eigen::Upper> solver_;
  double nonzeros_ = 0.0;
};
#endif

}  // namespace

std::unique_ptr<SparseCholesky> make_cholesky(const std::string &name) {
#if ZUNVEK_HAVE_CHOLMOD
  if (name == "cholmod") return std::make_unique<Cholmod>();
#endif
#if ZUNVEK_HAVE_EIGEN
  if (name == "eigen") return std::make_unique<EigenCholesky>();
#endif
  (void)name;
  return nullptr;
}

std::vector<std::string> cholesky_names() {
  std::vector<std::string> out;
#if ZUNVEK_HAVE_CHOLMOD
  out.push_back("cholmod");
#endif
#if ZUNVEK_HAVE_EIGEN
  out.push_back("eigen");
#endif
  return out;
}

}  // namespace host_common
