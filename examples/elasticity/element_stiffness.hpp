// Element stiffness B^T D B of a block of elements of one type, through the
// library: the rule's points once per type, then ebudnx per block and
// point, the sums formed with the element index innermost.
#pragma once

#include <cstddef>
#include <vector>

#include "element_types.hpp"
#include "material.hpp"

namespace elasticity {

using host_common::ElementType;
using host_common::PointData;

// Node pairs a <= b, pair index b (b + 1) / 2 + a; per pair the 3 x 3 block
// K(3a + i, 3b + j) at ij = i + 3 j; per entry one value per element:
// values[(9 pair + ij) nel + e].
struct BlockStiffness {
  std::size_t nel = 0;
  int nnode = 0;
  std::vector<double> values;
  static std::size_t pair(int a, int b) {
    return static_cast<std::size_t>(b) * static_cast<std::size_t>(b + 1) / 2 +
           static_cast<std::size_t>(a);
  }
  double at(std::size_t e, int a, int b, int ij) const {
    return values[(9 * pair(a, b) + static_cast<std::size_t>(ij)) * nel + e];
  }
};

class StiffnessKernel {
 public:
  StiffnessKernel(const ElementType &type, const Material &material);
  // coor(nel, 3, nnode) as the block routines read it. Elements with a
  // non-positive determinant at a point are counted in inverted().
  void compute(const double *coor, std::size_t nel, BlockStiffness &out);
  std::size_t inverted() const { return inverted_; }
  const std::vector<PointData> &points() const { return points_; }

 private:
  const ElementType &type_;
  Material material_;
  std::vector<PointData> points_;
  std::vector<double> dglob_, jac_, det_, lw_, mw_;
  std::size_t inverted_ = 0;
};

}  // namespace elasticity
