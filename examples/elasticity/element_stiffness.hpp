// Element stiffness B^T D B of a block of elements of one type, through the
// library: the rule's points once per type, then ebudnx per block and
// point, the sums formed with the element index innermost.
//
// The sums run node pair by node pair, each pair's nine entries summed over
// all points in registers for a few elements side by side (the element
// index innermost) and written once: the block's stiffness is never read
// back while it is formed. Each entry adds its points' terms in the rule's
// order, from 0.
#pragma once

#include <cstddef>
#include <vector>

#include "element_types.hpp"
#include "material.hpp"

namespace elasticity {

using host_common::ElementType;
using host_common::PointData;

// Node pairs a <= b, pair index b (b + 1) / 2 + a; per pair the 3 x 3 block
// K(3a + i, 3b + j) at ij = i + 3 j; element by element, each element's
// entries together as the scatter reads them:
// values[(pairs e + pair) 9 + ij], pairs = pair(0, nnode).
struct BlockStiffness {
  std::size_t nel = 0;
  int nnode = 0;
  std::vector<double> values;
  static std::size_t pair(int a, int b) {
    return static_cast<std::size_t>(b) * static_cast<std::size_t>(b + 1) / 2 +
           static_cast<std::size_t>(a);
  }
  // Element e's entries, pair by pair.
  const double *of(std::size_t e) const { return &values[9 * pair(0, nnode) * e]; }
  double at(std::size_t e, int a, int b, int ij) const {
    return of(e)[9 * pair(a, b) + static_cast<std::size_t>(ij)];
  }
};

class StiffnessKernel {
 public:
  StiffnessKernel(const ElementType &type, const Material &material);
  // coor(nel, 3, nnode) as the block routines read it. Elements with a
  // non-positive determinant at a point are counted in inverted().
  void compute(const double *coor, std::size_t nel, BlockStiffness &out) {
    derivatives(coor, nel);
    stiffness(out);
  }
  // The two steps of compute: the library's global derivatives and the
  // weights at every point, then B^T D B from them.
  void derivatives(const double *coor, std::size_t nel);
  void stiffness(BlockStiffness &out) const;
  std::size_t inverted() const { return inverted_; }
  const std::vector<PointData> &points() const { return points_; }

 private:
  const ElementType &type_;
  Material material_;
  std::vector<PointData> points_;
  std::size_t nel_ = 0;
  // Per point q: dglob at q (nel, 3, nnode) nel * 3 * nnode apart, and
  // lambda and mu times weight times determinant, nel apart.
  std::vector<double> dglob_, jac_, det_, lw_, mw_;
  std::size_t inverted_ = 0;
};

}  // namespace elasticity
