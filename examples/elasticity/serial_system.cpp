#include <chrono>

#include "linear_system.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
    cholesky_->factor(matrix_);
    matrix_ = CscUpper{};
    setup_seconds = since(t0);
  }

  const char *preparation() const override { return "factorisation"; }

  Solution solve(const Problem &problem, const std::vector<double> &f) override {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<double> b(static_cast<std::size_t>(problem.equations));
    for (std::size_t d = 0; d < f.size(); ++d)
      if (problem.equation[d] >= 0) b[static_cast<std::size_t>(problem.equation[d])] = f[d];
    const std::vector<double> x = cholesky_->solve(b);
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
