#include "gmsh_node_order.hpp"

#include <cstring>

namespace host_common {

// Corners agree everywhere (the pyramid's square base is turned by 45
// degrees between the two reference elements, corner for corner). Mid-edge
// nodes differ where the two number the edges differently, and the 9-node
// quadrilateral runs round its boundary corner, middle, corner.
const std::array<GmshOrder, 13> &gmsh_orders() {
  static const std::array<GmshOrder, 13> orders = {{
      {2, "ebtr3", 3, {0, 1, 2}},
      {9, "ebtr6", 6, {0, 1, 2, 3, 4, 5}},
      {3, "ebqu4", 4, {0, 1, 2, 3}},
      {16, "ebqu8", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
      {10, "ebqu9", 9, {0, 4, 1, 5, 2, 6, 3, 7, 8}},
      {4, "ebte4", 4, {0, 1, 2, 3}},
      {11, "ebte10", 10, {0, 1, 2, 3, 4, 5, 6, 7, 9, 8}},
      {6, "ebwe6", 6, {0, 1, 2, 3, 4, 5}},
      {18, "ebwe15", 15, {0, 1, 2, 3, 4, 5, 6, 9, 7, 8, 10, 11, 12, 14, 13}},
      {7, "ebpy5", 5, {0, 1, 2, 3, 4}},
      {19, "ebpy13", 13, {0, 1, 2, 3, 4, 5, 8, 10, 6, 7, 9, 11, 12}},
      {5, "ebhe8", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
      {17, "ebhe20", 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 9, 10, 12, 14, 15, 16, 18, 19, 17}},
  }};
  return orders;
}

const GmshOrder *gmsh_order(int gmsh_type) {
  for (const GmshOrder &o : gmsh_orders())
    if (o.gmsh_type == gmsh_type) return &o;
  return nullptr;
}

const GmshOrder *gmsh_order_of(const char *routine) {
  for (const GmshOrder &o : gmsh_orders())
    if (std::strcmp(o.routine, routine) == 0) return &o;
  return nullptr;
}

}  // namespace host_common
