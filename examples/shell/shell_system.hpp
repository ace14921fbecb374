// The global stiffness of a shell model in 5 x 5 node blocks (upper block
// triangle), assembled from blocks of elements, and its solution for the
// model's loads by the sparse direct Cholesky of the build.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shell_element.hpp"

namespace shell {

// Node columns B with their sorted rows A <= B, a 5 x 5 block per entry:
// K(5A + i, 5B + j) at blocks[25 k + i + 5 j].
struct NodeBlockMatrix {
  std::vector<std::size_t> start;  // nodes + 1
  std::vector<int> rows;
  std::vector<double> blocks;
  std::size_t find(int row, int column) const;
};

NodeBlockMatrix node_pattern(const Model &model);

// Adds every element, block_size elements per library call.
void add_elements(const Model &model, const TypeData &data, std::size_t block_size,
                  NodeBlockMatrix &k);

constexpr std::size_t kBlockSize = 64;

struct Solved {
  std::vector<double> u;  // kDofs per node
  std::size_t equations = 0;
  double assembly_seconds = 0.0;
  double solve_seconds = 0.0;
  double residual = 0.0;  // |K u - f| / |f| over the free equations
};

// Consistent nodal forces of the model's load per unit area plus its point
// loads (kDofs per node).
std::vector<double> load_vector(const Model &model, const TypeData &data);

// Assembles, factors and solves. solver: "cholmod" or "eigen" (empty: the
// build's default). Throws BadInput for a model without supports and
// SolverError (sparse_cholesky.hpp) when the factorisation fails.
Solved solve(const Model &model, const TypeData &data, const std::string &solver);

}  // namespace shell
