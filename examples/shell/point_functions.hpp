// Shape functions and natural derivatives of a surface type at any natural
// point, through the element routine (options 1 and 2 with point number 0).
#pragma once

#include <vector>

#include "element_types.hpp"

namespace shell {

struct PointFunctions {
  double r = 0.0, s = 0.0;
  std::vector<double> shp;   // nodes, consecutive
  std::vector<double> dnat;  // (2, nodes)
};

// Throws host_common::LibraryError when the routine reports an error.
PointFunctions point_functions(const host_common::ElementType &type, double r, double s);

}  // namespace shell
