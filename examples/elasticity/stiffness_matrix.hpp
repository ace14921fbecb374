// The global stiffness matrix in 3 x 3 node blocks, upper block triangle,
// and its compressed-column upper triangle over the free equations.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Adds element e of a computed block, its pairs' places in slots (one
  // element's row of ScatterSlots).
  void add(const std::uint32_t *slots, const BlockStiffness &ke, std::size_t e);
  // Asks the cache for the entries of an element's row of slots.
  void prefetch(const std::uint32_t *slots, std::size_t pairs) const;
};

// The node pairs that share an element.
BlockMatrix block_pattern(const Mesh &mesh);

// Where each element's node pairs go in the matrix, found once with the
// pattern so that the scatter searches nothing: per mesh block, per
// element, per pair (a, b) in BlockStiffness's order, 2 k + t with k the
// matrix entry and t 1 where the element's 3 x 3 block goes in transposed
// (its node a has the higher global number).
struct ScatterSlots {
  std::vector<std::vector<std::uint32_t>> of_block;
};
ScatterSlots scatter_slots(const Mesh &mesh, const BlockMatrix &pattern);

CscUpper free_upper(const BlockMatrix &k, const std::vector<int> &equation);

struct Assembled {
  BlockMatrix matrix;
  std::size_t inverted = 0;  // elements with a non-positive determinant
};

// All elements, block_size at a time (block_size 1: one element per call).
Assembled assemble(const Problem &problem, std::size_t block_size);
// Seconds of the element part's phases, summed over its blocks.
struct AssemblyTimes {
  double gather = 0.0, library = 0.0, stiffness = 0.0, scatter = 0.0;
};

// The element part alone: adds every element's stiffness into a matrix of
// the problem's pattern (slots from scatter_slots on it); returns the
// elements with a non-positive determinant. With times, each phase is
// timed.
std::size_t add_elements(const Problem &problem, std::size_t block_size, const ScatterSlots &slots,
                         BlockMatrix &matrix, AssemblyTimes *times = nullptr);

// Elements per library call.
constexpr std::size_t kBlockSize = 64;

}  // namespace elasticity
