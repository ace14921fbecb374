// Block arrays as the library's block routines read them: per-node values
// of a run of elements gathered with the element index first and fastest,
// out(nel, 3, nnode).
#pragma once

#include <cstddef>
#include <vector>

#include "mesh.hpp"

namespace host_common {

// The indices 0 .. size - 1 of every element of a block, for a gather of
// them all.
std::vector<std::size_t> all_elements(const ElementBlock &block);

// values holds three numbers per node (coordinates, displacements, ...);
// elements[0 .. nel-1] are indices into block. out is resized to
// nel * 3 * nnode.
void gather_block(const std::vector<double> &values, const ElementBlock &block,
                  const std::size_t *elements, std::size_t nel, std::vector<double> &out);

}  // namespace host_common
