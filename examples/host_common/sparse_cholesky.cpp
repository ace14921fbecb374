/*
 * Factors a symmetric positive definite matrix, given as its upper triangle in compressed columns,
 * and solves with the factor, through CHOLMOD or Eigen as the build allows. make_cholesky picks
 * the class by name; factor has to succeed before solve, which works from what factor left in the
 * object. Both classes report a bad pivot through the same two functions, so a failure reads alike
 * whichever library met it.
 */
#include "sparse_cholesky.hpp"

#include "solver_blas.hpp"

#if ZUNVEK_HAVE_CHOLMOD
#include <cholmod.h>
#endif
#if ZUNVEK_HAVE_EIGEN
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#endif

#include <cmath>
#include <cstdio>

namespace host_common {

void not_positive_definite(const char *solver, const std::string &detail) {
  throw SolverError("the stiffness matrix is not positive definite: " + detail + " (" + solver +
                    ")");
}

void check_pivot_ratio(const char *solver, double ratio) {
  // Written with >= so that a ratio that is not a number fails the test and is refused too.
  // Against the limit of 1e-12, 1e-5 returns and 3e-16 throws with "3.00e-16" in the message.
  if (ratio >= kSmallestPivotRatio) return;
  char text[32];
  std::snprintf(text, sizeof text, "%.2e", ratio);
  not_positive_definite(solver, std::string("its smallest pivot is ") + text +
                                    " of the largest, singular to working precision "
                                    "(supports missing, or a mechanism)");
}

namespace {

#if ZUNVEK_HAVE_CHOLMOD
// CHOLMOD's supernodal factorisation with its default ordering (AMD, or
// METIS where it is better).
class Cholmod final : public SparseCholesky {
 public:
  Cholmod() {
    // Sets the thread count for the whole process, not for this object alone.
    solver_threads();
    cholmod_l_start(&common_);
    // Its own messages would go to standard output, among the results:
    // every failure is named from its status instead.
    common_.print = 0;
  }
  ~Cholmod() override {
    // The factor is released through common_, so this has to come before cholmod_l_finish.
    if (factor_) cholmod_l_free_factor(&factor_, &common_);
    cholmod_l_finish(&common_);
  }
  Cholmod(const Cholmod &) = delete;
  Cholmod &operator=(const Cholmod &) = delete;

  void factor(const CscUpper &a) override {
    const std::size_t nnz = a.row.size();
    // The three ones declare the row indices ascending within each column, the columns packed
    // without gaps, and only the upper triangle stored. The first is a promise the caller of
    // factor has to keep: a.row is copied as it stands.
    cholmod_sparse *m = cholmod_l_allocate_sparse(static_cast<std::size_t>(a.n),
                                                  static_cast<std::size_t>(a.n), nnz, 1, 1, 1,
                                                  CHOLMOD_REAL, &common_);
    if (!m) throw SolverError("out of memory: CHOLMOD could not hold the matrix");
    std::copy(a.column_start.begin(), a.column_start.end(), static_cast<SuiteSparse_long *>(m->p));
    std::copy(a.row.begin(), a.row.end(), static_cast<SuiteSparse_long *>(m->i));
    std::copy(a.value.begin(), a.value.end(), static_cast<double *>(m->x));
    if (factor_) cholmod_l_free_factor(&factor_, &common_);
    factor_ = cholmod_l_analyze(m, &common_);
    const bool analysed = factor_ != nullptr;
    if (analysed) cholmod_l_factorize(m, factor_, &common_);
    // Released before the checks below can throw. factor_ stays with the object, and the next
    // factor call or the destructor frees it.
    cholmod_l_free_sparse(&m, &common_);
    if (!analysed || common_.status == CHOLMOD_OUT_OF_MEMORY)
      throw SolverError("out of memory: CHOLMOD could not hold the factor");
    // CHOLMOD_NOT_POSDEF is a warning with a positive value, which the test for less than
    // CHOLMOD_OK further down would let through. minor equals n only when every column was
    // factored.
    if (common_.status == CHOLMOD_NOT_POSDEF || factor_->minor < factor_->n)
      not_positive_definite("CHOLMOD", "a pivot is not positive");
    if (common_.status < CHOLMOD_OK)
      throw SolverError("CHOLMOD failed (status " + std::to_string(common_.status) + ")");
    // For LL^T: (min L_ii / max L_ii)^2, the ratio of the pivots.
    ratio_ = cholmod_l_rcond(factor_, &common_);
    check_pivot_ratio("CHOLMOD", ratio_);
    n_ = a.n;
  }

  std::vector<double> solve(const std::vector<double> &b) override {
    cholmod_dense *rhs = cholmod_l_allocate_dense(static_cast<std::size_t>(n_), 1,
                                                  static_cast<std::size_t>(n_), CHOLMOD_REAL,
                                                  &common_);
    if (!rhs) throw SolverError("out of memory: CHOLMOD could not hold the load");
    // b must have n_ entries: rhs has room for that many, and the copy goes by b's own length.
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
  double pivot_ratio() const override { return ratio_; }
  const char *name() const override { return "CHOLMOD"; }

 private:
  cholmod_common common_{};
  cholmod_factor *factor_ = nullptr;
  int n_ = 0;
  double ratio_ = 0.0;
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
    // Column c owns the entries from column_start[c] up to, not including, column_start[c + 1]:
    // with starts 0, 1, 3 column 1 has entries 1 and 2.
    for (int c = 0; c < a.n; ++c)
      for (long k = a.column_start[static_cast<std::size_t>(c)];
           k < a.column_start[static_cast<std::size_t>(c) + 1]; ++k)
        t.emplace_back(a.row[static_cast<std::size_t>(k)], c, a.value[static_cast<std::size_t>(k)]);
    Eigen::SparseMatrix<double, Eigen::ColMajor, long> m(a.n, a.n);
    m.setFromTriplets(t.begin(), t.end());
    solver_.compute(m);
    // Eigen stops at the first pivot that is not positive without saying
    // which.
    if (solver_.info() != Eigen::Success) not_positive_definite("Eigen", "a pivot is not positive");
    const auto &l = solver_.matrixL().nestedExpression();
    nonzeros_ = static_cast<double>(l.nonZeros());
    // The pivots are the squares of L's diagonal: entries 2 and 0.5 give pivots 4 and 0.25, a
    // ratio of 0.0625. An empty matrix has none and counts as 1.
    double least = INFINITY, most = 0.0;
    for (long c = 0; c < l.outerSize(); ++c) {
      const double d = l.coeff(c, c);
      least = std::min(least, d * d);
      most = std::max(most, d * d);
    }
    ratio_ = l.outerSize() > 0 ? least / most : 1.0;
    check_pivot_ratio("Eigen", ratio_);
  }
  std::vector<double> solve(const std::vector<double> &b) override {
    Eigen::Map<const Eigen::VectorXd> rhs(b.data(), static_cast<long>(b.size()));
    // Naming the vector type carries out the solve here; auto would keep an unevaluated expression
    // without data to copy.
    Eigen::VectorXd x = solver_.solve(rhs);
    return std::vector<double>(x.data(), x.data() + x.size());
  }
  double factor_nonzeros() const override { return nonzeros_; }
  double pivot_ratio() const override { return ratio_; }
  const char *name() const override { return "Eigen"; }

 private:
  // Upper makes the solver read the half of the matrix that CscUpper carries.
  Eigen::SimplicialLLT<Eigen::SparseMatrix<double, Eigen::ColMajor, long>, Eigen::Upper> solver_;
  double nonzeros_ = 0.0, ratio_ = 0.0;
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

// With both libraries the list is cholmod, eigen; with neither it is empty and make_cholesky
// returns nullptr for every name.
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
