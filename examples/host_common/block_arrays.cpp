#include "block_arrays.hpp"

namespace host_common {

std::vector<std::size_t> all_elements(const ElementBlock &block) {
  std::vector<std::size_t> out(block.size());
  for (std::size_t e = 0; e < out.size(); ++e) out[e] = e;
  return out;
}

void gather_block(const std::vector<double> &values, const ElementBlock &block,
                  const std::size_t *elements, std::size_t nel, std::vector<double> &out) {
  const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
  out.resize(nel * 3 * nnode);
  for (std::size_t e = 0; e < nel; ++e) {
    const int *nodes = &block.nodes[elements[e] * nnode];
    for (std::size_t j = 0; j < nnode; ++j) {
      const double *x = &values[3 * static_cast<std::size_t>(nodes[j])];
      for (std::size_t c = 0; c < 3; ++c) out[e + c * nel + j * 3 * nel] = x[c];
    }
  }
}

}  // namespace host_common
