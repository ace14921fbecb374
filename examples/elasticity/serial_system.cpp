#include <chrono>
#include <cmath>
#include <cstdio>

#include "linear_system.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A backward stable solve leaves a residual of a few rounding errors of
// |A| |x| + |b|; more than this means the factor or the solve went wrong.
constexpr double kLargestBackwardError = 1e-10;

// The normwise backward error max |b - A x| / (||A|| max |x| + max |b|) of
// x for the symmetric A stored as its upper triangle (infinity norms); NaN
// when x or the product is not finite.
double backward_error(const CscUpper &a, const std::vector<double> &x, const std::vector<double> &b) {
  std::vector<double> ax(b.size(), 0.0), row_sum(b.size(), 0.0);
  for (int c = 0; c < a.n; ++c)
    for (long k = a.column_start[static_cast<std::size_t>(c)];
         k < a.column_start[static_cast<std::size_t>(c) + 1]; ++k) {
      const std::size_t r = static_cast<std::size_t>(a.row[static_cast<std::size_t>(k)]);
      const std::size_t cc = static_cast<std::size_t>(c);
      const double v = a.value[static_cast<std::size_t>(k)];
      ax[r] += v * x[cc];
      row_sum[r] += std::fabs(v);
      if (r != cc) {
        ax[cc] += v * x[r];
        row_sum[cc] += std::fabs(v);
      }
    }
  double residual = 0.0, norm_a = 0.0, norm_x = 0.0, norm_b = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(ax[i])) return NAN;
    residual = std::max(residual, std::fabs(b[i] - ax[i]));
    norm_a = std::max(norm_a, row_sum[i]);
    norm_x = std::max(norm_x, std::fabs(x[i]));
    norm_b = std::max(norm_b, std::fabs(b[i]));
  }
  const double scale = norm_a * norm_x + norm_b;
  return scale > 0.0 ? residual / scale : 0.0;
}

class SerialSystem final : public LinearSystem {
 public:
  explicit SerialSystem(std::unique_ptr<SparseCholesky> cholesky) : cholesky_(std::move(cholesky)) {}

  void assemble(const Problem &problem) override {
    const auto t0 = std::chrono::steady_clock::now();
    Assembled k = elasticity::assemble(problem, kBlockSize);
    matrix_ = free_upper(k.matrix, problem.equation);
    assembly_seconds = since(t0);
    inverted = k.inverted;
  }

  void prepare() override {
    const auto t0 = std::chrono::steady_clock::now();
    // The matrix is kept for the residual of every solve.
    cholesky_->factor(matrix_);
    setup_seconds = since(t0);
  }

  const char *preparation() const override { return "factorisation"; }

  Solution solve(const Problem &problem, const std::vector<double> &f) override {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<double> b(static_cast<std::size_t>(problem.equations));
    for (std::size_t d = 0; d < f.size(); ++d)
      if (problem.equation[d] >= 0) b[static_cast<std::size_t>(problem.equation[d])] = f[d];
    const std::vector<double> x = cholesky_->solve(b);
    const double error = backward_error(matrix_, x, b);
    if (!(error <= kLargestBackwardError)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2e", error);
      throw SolverError(std::string("the direct solve failed: its backward error is ") +
                        (std::isfinite(error) ? text : "not finite") + " (" + cholesky_->name() +
                        ")");
    }
    Solution s;
    s.u.assign(f.size(), 0.0);
    for (std::size_t d = 0; d < f.size(); ++d)
      if (problem.equation[d] >= 0) s.u[d] = x[static_cast<std::size_t>(problem.equation[d])];
    s.seconds = since(t0);
    return s;
  }

 private:
  std::unique_ptr<SparseCholesky> cholesky_;
  CscUpper matrix_;
};

}  // namespace

std::unique_ptr<LinearSystem> serial_system(const std::string &solver) {
  std::unique_ptr<SparseCholesky> c = make_cholesky(solver);
  if (!c) throw SolverError("this build has no solver '" + solver + "'");
  return std::make_unique<SerialSystem>(std::move(c));
}

}  // namespace elasticity
