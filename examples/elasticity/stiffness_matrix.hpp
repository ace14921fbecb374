// The global stiffness matrix in 3 x 3 node blocks, upper block triangle,
// and its compressed-column upper triangle over the free equations.
#pragma once

#include <cstddef>
#include <vector>

#include "element_stiffness.hpp"
#include "sector_problem.hpp"
#include "sparse_cholesky.hpp"

namespace elasticity {

using host_common::CscUpper;

// Node columns B with their sorted rows A <= B; a 3 x 3 block per entry,
// K(3A + i, 3B + j) at blocks[9 k + i + 3 j].
struct BlockMatrix {
  std::size_t nodes = 0;
  std::vector<std::size_t> start;  // nodes + 1
  std::vector<int> rows;
  std::vector<double> blocks;
  std::size_t find(int row, int column) const;  // index k of entry (row, column)
  // Adds element e of a computed block whose nodes are nodes[0 .. nnode-1].
  void add(const int *nodes, const BlockStiffness &ke, std::size_t e);
};

// The node pairs that share an element.
BlockMatrix block_pattern(const Mesh &mesh);

CscUpper free_upper(const BlockMatrix &k, const std::vector<int> &equation);

struct Assembled {
  BlockMatrix matrix;
  std::size_t inverted = 0;  // elements with a non-positive determinant
};

// All elements, block_size at a time (block_size 1: one element per call).
Assembled assemble(const Problem &problem, std::size_t block_size);
// The element part alone: adds every element's stiffness into a matrix of
// the problem's pattern; returns the elements with a non-positive
// determinant.
std::size_t add_elements(const Problem &problem, std::size_t block_size, BlockMatrix &matrix);

// Elements per library call.
constexpr std::size_t kBlockSize = 64;

}  // namespace elasticity
