#include "stiffness_matrix.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <new>

#include "block_arrays.hpp"

namespace elasticity {
namespace {

// The scatter asks for the entries of the element this many places ahead:
// on an unstructured numbering the entries an element adds to lie far
// apart, and their misses, one after another, cost more than the sums.
constexpr std::size_t kScatterAhead = 8;

}  // namespace

void BlockMatrix::add(const std::uint32_t *slots, const BlockStiffness &ke, std::size_t e) {
  const std::size_t pairs = BlockStiffness::pair(0, ke.nnode);
  const double *v = ke.of(e);
  for (std::size_t p = 0; p < pairs; ++p, v += 9) {
    double *k = &blocks[9 * static_cast<std::size_t>(slots[p] >> 1)];
    if ((slots[p] & 1) == 0) {
      for (std::size_t ij = 0; ij < 9; ++ij) k[ij] += v[ij];
    } else {
      // Entry (3A + i, 3B + j) goes to its mirror (3B + j, 3A + i).
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) k[j + 3 * i] += v[i + 3 * j];
    }
  }
}

void BlockMatrix::prefetch(const std::uint32_t *slots, std::size_t pairs) const {
#if defined(__GNUC__)
  // A block of nine doubles spans two cache lines at most.
  for (std::size_t p = 0; p < pairs; ++p) {
    const double *k = &blocks[9 * static_cast<std::size_t>(slots[p] >> 1)];
    __builtin_prefetch(k, 1);
    __builtin_prefetch(k + 8, 1);
  }
#else
  (void)slots;
  (void)pairs;
#endif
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

ScatterSlots scatter_slots(const Mesh &mesh, const BlockMatrix &pattern) {
  // Each matrix entry k is stored as 2 k + 1 at most.
  if (pattern.rows.size() > (std::numeric_limits<std::uint32_t>::max() - 1) / 2)
    throw std::bad_alloc();
  // The elements at each node: (mesh block, element, local node), by node.
  struct Incidence {
    std::uint32_t block, element, local;
  };
  std::vector<std::size_t> first(pattern.nodes + 1, 0);
  for (const ElementBlock &block : mesh.blocks)
    for (int node : block.nodes) ++first[static_cast<std::size_t>(node) + 1];
  for (std::size_t n = 0; n < pattern.nodes; ++n) first[n + 1] += first[n];
  std::vector<Incidence> at(first.back());
  std::vector<std::size_t> fill(first.begin(), first.end() - 1);
  ScatterSlots out;
  for (std::size_t b = 0; b < mesh.blocks.size(); ++b) {
    const ElementBlock &block = mesh.blocks[b];
    const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
    out.of_block.emplace_back(block.size() * BlockStiffness::pair(0, static_cast<int>(nnode)));
    for (std::size_t q = 0; q < block.nodes.size(); ++q)
      at[fill[static_cast<std::size_t>(block.nodes[q])]++] = {
          static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(q / nnode),
          static_cast<std::uint32_t>(q % nnode)};
  }
  // Column by column: the entries of column C by row, then every element at
  // node C places its pairs whose other node's number is at most C. A pair
  // of an element is placed once, from its node of the higher number.
  std::vector<std::uint32_t> entry(pattern.nodes, 0);
  for (std::size_t c = 0; c < pattern.nodes; ++c) {
    for (std::size_t k = pattern.start[c]; k < pattern.start[c + 1]; ++k)
      entry[static_cast<std::size_t>(pattern.rows[k])] = static_cast<std::uint32_t>(k);
    for (std::size_t i = first[c]; i < first[c + 1]; ++i) {
      const ElementBlock &block = mesh.blocks[at[i].block];
      const int nnode = block.type->nodes, local = static_cast<int>(at[i].local);
      const int *nodes = &block.nodes[static_cast<std::size_t>(at[i].element) *
                                      static_cast<std::size_t>(nnode)];
      std::uint32_t *slots = &out.of_block[at[i].block][at[i].element *
                                                        BlockStiffness::pair(0, nnode)];
      for (int other = 0; other < nnode; ++other) {
        const std::size_t row = static_cast<std::size_t>(nodes[other]);
        // A node twice in one element: that pair is placed from its first.
        if (row > c || (row == c && other < local)) continue;
        // Pair (a, b), a <= b, goes in straight where node a's number is
        // the row, the lower one.
        const int a = std::min(other, local), b = std::max(other, local);
        const std::uint32_t transposed = a == local && row != c ? 1 : 0;
        slots[BlockStiffness::pair(a, b)] = 2 * entry[row] + transposed;
      }
    }
  }
  return out;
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

namespace {

// Adds the seconds since the last lap to one phase's sum, when timed.
class PhaseClock {
 public:
  explicit PhaseClock(AssemblyTimes *times) : times_(times) {
    if (times_) last_ = std::chrono::steady_clock::now();
  }
  // phase nullptr: the time since the last lap belongs to no phase.
  void lap(double AssemblyTimes::*phase) {
    if (!times_) return;
    const auto now = std::chrono::steady_clock::now();
    if (phase) times_->*phase += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

 private:
  AssemblyTimes *times_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::size_t add_elements(const Problem &problem, std::size_t block_size, const ScatterSlots &slots,
                         BlockMatrix &matrix, AssemblyTimes *times) {
  block_size = std::max<std::size_t>(block_size, 1);
  std::size_t inverted = 0;
  std::vector<double> coor;
  BlockStiffness ke;
  PhaseClock clock(times);
  for (std::size_t b = 0; b < problem.mesh.blocks.size(); ++b) {
    const ElementBlock &block = problem.mesh.blocks[b];
    StiffnessKernel kernel(*block.type, problem.material_of(b));
    const std::size_t pairs = BlockStiffness::pair(0, block.type->nodes);
    const std::vector<std::size_t> elements = host_common::all_elements(block);
    for (std::size_t first = 0; first < elements.size(); first += block_size) {
      const std::size_t n = std::min(block_size, elements.size() - first);
      clock.lap(nullptr);
      host_common::gather_block(problem.mesh.coords, block, &elements[first], n, coor);
      clock.lap(&AssemblyTimes::gather);
      kernel.derivatives(coor.data(), n);
      clock.lap(&AssemblyTimes::library);
      kernel.stiffness(ke);
      problem.bases.to_local(block, &elements[first], n, ke);
      clock.lap(&AssemblyTimes::stiffness);
      const std::uint32_t *at = slots.of_block[b].data();
      for (std::size_t e = 0; e < n; ++e) {
        if (first + e + kScatterAhead < elements.size())
          matrix.prefetch(&at[(first + e + kScatterAhead) * pairs], pairs);
        matrix.add(&at[(first + e) * pairs], ke, e);
      }
      clock.lap(&AssemblyTimes::scatter);
    }
    inverted += kernel.inverted();
  }
  return inverted;
}

Assembled assemble(const Problem &problem, std::size_t block_size) {
  Assembled out{block_pattern(problem.mesh), 0};
  out.inverted = add_elements(problem, block_size, scatter_slots(problem.mesh, out.matrix),
                              out.matrix);
  return out;
}

}  // namespace elasticity
