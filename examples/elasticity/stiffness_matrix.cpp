#include "stiffness_matrix.hpp"

#include <algorithm>

#include "block_arrays.hpp"

namespace elasticity {

std::size_t BlockMatrix::find(int row, int column) const {
  const auto first = rows.begin() + static_cast<long>(start[static_cast<std::size_t>(column)]);
  const auto last = rows.begin() + static_cast<long>(start[static_cast<std::size_t>(column) + 1]);
  return static_cast<std::size_t>(std::lower_bound(first, last, row) - rows.begin());
}

void BlockMatrix::add(const int *nodes, const BlockStiffness &ke, std::size_t e) {
  for (int b = 0; b < ke.nnode; ++b)
    for (int a = 0; a <= b; ++a) {
      const int A = nodes[a], B = nodes[b];
      if (A <= B) {
        double *k = &blocks[9 * find(A, B)];
        for (int ij = 0; ij < 9; ++ij) k[ij] += ke.at(e, a, b, ij);
      } else {
        // Entry (3A + i, 3B + j) goes to its mirror (3B + j, 3A + i).
        double *k = &blocks[9 * find(B, A)];
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) k[j + 3 * i] += ke.at(e, a, b, i + 3 * j);
      }
    }
}

BlockMatrix block_pattern(const Mesh &mesh) {
  BlockMatrix m;
  m.nodes = mesh.node_count();
  std::vector<std::vector<int>> columns(m.nodes);
  for (const ElementBlock &block : mesh.blocks) {
    const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
    for (std::size_t e = 0; e < block.size(); ++e) {
      const int *nodes = &block.nodes[e * nnode];
      for (std::size_t a = 0; a < nnode; ++a)
        for (std::size_t b = 0; b < nnode; ++b)
          if (nodes[a] <= nodes[b]) columns[static_cast<std::size_t>(nodes[b])].push_back(nodes[a]);
    }
  }
  m.start.assign(m.nodes + 1, 0);
  for (std::size_t c = 0; c < m.nodes; ++c) {
    std::vector<int> &col = columns[c];
    std::sort(col.begin(), col.end());
    col.erase(std::unique(col.begin(), col.end()), col.end());
    m.start[c + 1] = m.start[c] + col.size();
  }
  m.rows.reserve(m.start.back());
  for (std::vector<int> &col : columns) {
    m.rows.insert(m.rows.end(), col.begin(), col.end());
    std::vector<int>().swap(col);
  }
  m.blocks.assign(9 * m.rows.size(), 0.0);
  return m;
}

CscUpper free_upper(const BlockMatrix &k, const std::vector<int> &equation) {
  CscUpper out;
  out.n = 0;
  for (int q : equation) out.n = std::max(out.n, q + 1);
  out.column_start.reserve(static_cast<std::size_t>(out.n) + 1);
  out.column_start.push_back(0);
  for (std::size_t B = 0; B < k.nodes; ++B)
    for (int j = 0; j < 3; ++j) {
      if (equation[3 * B + static_cast<std::size_t>(j)] < 0) continue;
      for (std::size_t at = k.start[B]; at < k.start[B + 1]; ++at) {
        const std::size_t A = static_cast<std::size_t>(k.rows[at]);
        for (int i = 0; i < 3; ++i) {
          const int r = equation[3 * A + static_cast<std::size_t>(i)];
          if (r < 0 || (A == B && i > j)) continue;
          out.row.push_back(r);
          out.value.push_back(k.blocks[9 * at + static_cast<std::size_t>(i + 3 * j)]);
        }
      }
      out.column_start.push_back(static_cast<long>(out.row.size()));
    }
  return out;
}

std::size_t add_elements(const Problem &problem, std::size_t block_size, BlockMatrix &matrix) {
  block_size = std::max<std::size_t>(block_size, 1);
  std::size_t inverted = 0;
  std::vector<double> coor;
  BlockStiffness ke;
  for (const ElementBlock &block : problem.mesh.blocks) {
    StiffnessKernel kernel(*block.type, problem.material);
    const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
    const std::vector<std::size_t> elements = host_common::all_elements(block);
    for (std::size_t first = 0; first < elements.size(); first += block_size) {
      const std::size_t n = std::min(block_size, elements.size() - first);
      host_common::gather_block(problem.mesh.coords, block, &elements[first], n, coor);
      kernel.compute(coor.data(), n, ke);
      for (std::size_t e = 0; e < n; ++e) matrix.add(&block.nodes[(first + e) * nnode], ke, e);
    }
    inverted += kernel.inverted();
  }
  return inverted;
}

Assembled assemble(const Problem &problem, std::size_t block_size) {
  Assembled out{block_pattern(problem.mesh), 0};
  out.inverted = add_elements(problem, block_size, out.matrix);
  return out;
}

}  // namespace elasticity
