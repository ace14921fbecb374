#include "block_arrays.hpp"

namespace host_common {

std::vector<std::size_t> all_elements(const ElementBlock &block) {
  std::vector<std::size_t> out(block.size());
  for (std::size_t e = 0; e < out.size(); ++e) out[e] = e;
  return out;
}

// Node by node, the element index innermost: one node's three columns are
// written at a time. Element by element, the 3 * nnode columns of one
// element lie nel doubles apart; with nel a power of two from 256 up they
// share a few sets of the level-1 cache and evict each other before the
// next element writes beside them.
void gather_block(const std::vector<double> &values, const ElementBlock &block,
                  const std::size_t *elements, std::size_t nel, std::vector<double> &out) {
  const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
  out.resize(nel * 3 * nnode);
  for (std::size_t j = 0; j < nnode; ++j) {
    double *x = &out[3 * nel * j], *y = x + nel, *z = y + nel;
    for (std::size_t e = 0; e < nel; ++e) {
      const double *v = &values[3 * static_cast<std::size_t>(block.nodes[elements[e] * nnode + j])];
      x[e] = v[0];
      y[e] = v[1];
      z[e] = v[2];
    }
  }
}

}  // namespace host_common
