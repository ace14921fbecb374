// Gmsh's element types that the library has, and where each of the
// library's nodes sits in Gmsh's node order.
#pragma once

#include <array>

namespace host_common {

struct GmshOrder {
  int gmsh_type;         // Gmsh's element type number
  const char *routine;   // the library routine of the same element
  int nodes;
  // Library node j (0-based) is Gmsh's local node library_from_gmsh[j].
  std::array<int, 20> library_from_gmsh;
};

const std::array<GmshOrder, 13> &gmsh_orders();
// nullptr for a Gmsh type without a library routine.
const GmshOrder *gmsh_order(int gmsh_type);
const GmshOrder *gmsh_order_of(const char *routine);

}  // namespace host_common
