// Sparse direct Cholesky solvers of well-kept libraries behind one
// interface: CHOLMOD (SuiteSparse) and Eigen's simplicial LL^T, whichever
// the build found.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace host_common {

// The upper triangle of a symmetric matrix in compressed sparse columns.
struct CscUpper {
  int n = 0;
  std::vector<long> column_start;  // n + 1
  std::vector<long> row;
  std::vector<double> value;
};

struct SolverError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SparseCholesky {
 public:
  virtual ~SparseCholesky() = default;
  // Throws SolverError when the matrix is not positive definite or the
  // library runs out of memory.
  virtual void factor(const CscUpper &a) = 0;
  virtual std::vector<double> solve(const std::vector<double> &b) = 0;
  // Nonzeros of the factor, once factored.
  virtual double factor_nonzeros() const = 0;
};

// "cholmod" or "eigen"; nullptr for a solver this build lacks.
std::unique_ptr<SparseCholesky> make_cholesky(const std::string &name);
// The names this build has, the default first.
std::vector<std::string> cholesky_names();

}  // namespace host_common
