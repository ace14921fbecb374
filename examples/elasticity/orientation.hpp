// Inverted and tangled elements, found before anything is assembled: the
// Jacobian determinant must be positive at every point of the element's
// rule and, for second-order types, at every node too (a mid-side node
// moved across its neighbours turns the map over near that node while the
// rule's points may still see a positive determinant).
#pragma once

#include "sector_problem.hpp"

namespace elasticity {

// Throws host_common::InputError "<mesh>: N inverted or tangled
// elements ...", naming up to ten by the file's tags (by their number in
// the block, from 1, where the mesh has no tags).
void refuse_inverted_elements(const Mesh &mesh);

}  // namespace elasticity
