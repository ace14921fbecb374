// Meshes shown side by side in one output file: the shift along x of each.
#pragma once

#include <algorithm>
#include <vector>

#include "mesh.hpp"

namespace host_common {

// The first mesh stays where it is, each next one starts a quarter of the
// previous one's width beyond it.
inline std::vector<double> x_shifts(const std::vector<const Mesh *> &meshes) {
  std::vector<double> shifts;
  double right = 0.0;
  for (const Mesh *m : meshes) {
    const std::vector<double> &x = m->coords;
    double lo = x.empty() ? 0.0 : x[0], hi = lo;
    for (std::size_t i = 0; i < x.size(); i += 3) {
      lo = std::min(lo, x[i]);
      hi = std::max(hi, x[i]);
    }
    const double dx = shifts.empty() ? 0.0 : right + 0.25 * (hi - lo) - lo;
    shifts.push_back(dx);
    right = hi + dx;
  }
  return shifts;
}

}  // namespace host_common
