// What the frame suites share: the symmetric in-plane frames of a block
// through ebimrf (derivative tables of leading dimension 2), and a frame
// column compared with the expected vector.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/surface_elements.hpp"
#include "zunvek_elem.h"

namespace zunvek::testing {

// ebimrf's frames of every element of `b`, the result canary -7 where it
// writes nothing.
inline std::vector<double> symmetric_frames(SurfaceBlock b, const std::vector<double> &dnat) {
  const int ld = 2;
  std::vector<double> frame(9 * b.nel, -7.0);
  ebimrf(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), frame.data());
  return frame;
}

inline void expect_near(Vec got, Vec want, double tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

inline void expect_exact(Vec got, Vec want) {
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.z, want.z);
}

}  // namespace zunvek::testing
