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

// Factors whose smallest pivot (the square of a diagonal entry of L) is
// below this fraction of the largest are refused as singular: a stiffness
// without supports, or with a mechanism, factors with pivots of rounding
// size, below 1e-15 of the largest, where a supported sector's stay above
// 1e-5 (measured up to level 3 with nu = 0.4999, falling by less than 10
// per level).
constexpr double kSmallestPivotRatio = 1e-12;

class SparseCholesky {
 public:
  virtual ~SparseCholesky() = default;
  // Throws SolverError when the matrix is not positive definite (a pivot
  // that is not positive, or one below kSmallestPivotRatio of the
  // largest), or the library runs out of memory; every solver names the
  // same failure with the same words.
  virtual void factor(const CscUpper &a) = 0;
  virtual std::vector<double> solve(const std::vector<double> &b) = 0;
  // Nonzeros of the factor, once factored.
  virtual double factor_nonzeros() const = 0;
  // The smallest pivot over the largest, once factored.
  virtual double pivot_ratio() const = 0;
  virtual const char *name() const = 0;
};

// The failures of a factorisation, worded alike for every solver.
[[noreturn]] void not_positive_definite(const char *solver, const std::string &detail);
// Throws the singular-matrix failure when `ratio` is below
// kSmallestPivotRatio (or not a number).
void check_pivot_ratio(const char *solver, double ratio);

// "cholmod" or "eigen"; nullptr for a solver this build lacks.
std::unique_ptr<SparseCholesky> make_cholesky(const std::string &name);
// The names this build has, the default first.
std::vector<std::string> cholesky_names();

}  // namespace host_common
