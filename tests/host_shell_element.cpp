// The shell host's element integration: the patch tests, the rigid-body
// modes of one free element of every type, the locking sweep (with a
// planted full integration of the transverse shear that must fail it),
// block against one-element assembly, and bad geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "nodal_axes.hpp"
#include "obstacle_course.hpp"
#include "shell_system.hpp"

namespace {

using namespace shell;

const ElementType &type_named(const char *name) { return *host_common::find_element_type(name); }

// Eigenvalues of a symmetric matrix (column-major, n x n) by cyclic Jacobi
// rotations: slow and sure, for one element's matrix.
std::vector<double> eigenvalues(std::vector<double> a, int n) {
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) (i == j ? diag : off) += a[i + j * n] * a[i + j * n];
    if (off <= 1e-32 * diag) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double apq = a[p + q * n];
        if (apq == 0.0) continue;
        const double theta = (a[q + q * n] - a[p + p * n]) / (2.0 * apq);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a[k + p * n], akq = a[k + q * n];
          a[k + p * n] = c * akp - s * akq;
          a[k + q * n] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a[p + k * n], aqk = a[q + k * n];
          a[p + k * n] = c * apk - s * aqk;
          a[q + k * n] = s * apk + c * aqk;
        }
      }
  }
  std::vector<double> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = std::fabs(a[i + i * n]);
  std::sort(out.begin(), out.end());
  return out;
}

// One element of the type: the corner cell of the roof at 1 per side
// (curved) or of a flat plate, its nodes on the exact surface.
Model one_element(const ElementType &type, bool curved) {
  Model m = find_benchmark(curved ? "scordelis-lo" : "patch-membrane")->build(type, 1);
  if (!curved) return m;
  // The roof at one per side: one cell (two for the triangles).
  m.fixed.clear();
  return m;
}

class ShellTypes : public ::testing::TestWithParam<const char *> {};

TEST_P(ShellTypes, OneFreeElementHasExactlySixZeroEnergyModes) {
  const ElementType &type = type_named(GetParam());
  const TypeData data = type_data(type);
  for (bool curved : {false, true}) {
    const Model m = one_element(type, curved);
    const int nn = type.nodes, size = kDofs * nn;
    const std::size_t first = 0;
    std::vector<double> ke;
    block_stiffness(m, data, &first, 1, ke);
    const std::vector<double> ev = eigenvalues(ke, size);
    const double largest = ev.back();
    int zero = 0;
    for (double v : ev) zero += v < 1e-10 * largest ? 1 : 0;
    EXPECT_EQ(zero, 6) << type.name << (curved ? " curved" : " flat");
    EXPECT_GT(ev[6], 1e-10 * largest) << type.name << (curved ? " curved" : " flat");
  }
}

TEST_P(ShellTypes, BlocksAssembleBitForBitAsOneElementAtATime) {
  const ElementType &type = type_named(GetParam());
  const TypeData data = type_data(type);
  const Model m = find_benchmark("pinched-hemisphere")->build(type, 12);
  NodeBlockMatrix blocks = node_pattern(m), single = node_pattern(m);
  add_elements(m, data, kBlockSize, blocks);
  add_elements(m, data, 1, single);
  ASSERT_EQ(blocks.blocks.size(), single.blocks.size());
  EXPECT_EQ(0, std::memcmp(blocks.blocks.data(), single.blocks.data(),
                           blocks.blocks.size() * sizeof(double)));
}

INSTANTIATE_TEST_SUITE_P(AllFive, ShellTypes,
                         ::testing::Values("ebqu4", "ebqu8", "ebqu9", "ebtr3", "ebtr6"));

// The patch tests reproduce the field at the interior nodes, MITC9i's
// tying in the centre's basis included (tied in each point's own basis it
// misses them by 1e-2 and 1e-3); the 8-node field cannot hold the
// quadratic deflection on the distorted plate and misses the bending patch
// by the measured amount.
TEST(ShellPatch, InteriorNodesReproduceTheMembraneAndBendingFields) {
  struct Case {
    const char *type;
    double membrane, bending;
  };
  for (const Case &c : {Case{"ebqu4", 1e-10, 1e-10}, Case{"ebtr3", 1e-10, 1e-10},
                        Case{"ebtr6", 1e-10, 1e-10}, Case{"ebqu9", 1e-10, 1e-10},
                        Case{"ebqu8", 1e-10, 0.3}}) {
    const ElementType &type = type_named(c.type);
    const TypeData data = type_data(type);
    for (const char *name : {"patch-membrane", "patch-bending"}) {
      const Benchmark &b = *find_benchmark(name);
      const Model m = b.build(type, 4);
      const Solved s = solve(m, data, "");
      const double bound = std::string(name) == "patch-membrane" ? c.membrane : c.bending;
      EXPECT_LE(patch_error(m, s.u, b.exact(m)), bound) << c.type << " " << name;
      EXPECT_GT(std::fabs(measured_value(m, s.u)), 0.0);
    }
  }
}

double hemisphere_ratio(const ElementType &type, int per_side, double factor, bool full_shear) {
  const TypeData data = type_data(type, full_shear);
  const Benchmark &b = *find_benchmark("pinched-hemisphere");
  Model m = b.build(type, per_side);
  m.material.thickness *= factor;
  for (double &v : m.force) v *= factor * factor * factor;
  return measured_value(m, solve(m, data, "").u) / b.reference;
}

// The pinched hemisphere is bending-dominated: thickness times 1/100 with
// the loads times 1e-6 keeps its answer. A locking element stiffens: the
// 4-node element with its transverse shear fully integrated falls to a
// fraction (the 9-node one only by some 5 %, too little to tell). MITC9i
// moves by a measured 5.1 % at 16 per side (tied in each point's own
// basis 4.0 %) and 3.0 % at 32, as the other tying does.
TEST(ShellLocking, ThinHemisphereKeepsItsAnswerUnlessTheShearIsFullyIntegrated) {
  struct Case {
    const char *type;
    double bound;
  };
  for (const Case &c : {Case{"ebqu4", 0.05}, Case{"ebqu9", 0.06}}) {
    const ElementType &type = type_named(c.type);
    const double thick = hemisphere_ratio(type, 16, 1.0, false);
    const double thin = hemisphere_ratio(type, 16, 0.01, false);
    EXPECT_LT(std::fabs(thin / thick - 1.0), c.bound) << c.type << " " << thick << " " << thin;
  }
  const ElementType &quad = type_named("ebqu4");
  const double planted = hemisphere_ratio(quad, 16, 0.01, true);
  EXPECT_LT(planted / hemisphere_ratio(quad, 16, 1.0, false), 0.5) << "full shear " << planted;
}

TEST(ShellBadGeometry, ZeroThicknessAndACollapsedElementAreNamed) {
  const ElementType &type = type_named("ebqu4");
  const TypeData data = type_data(type);
  Model flat = find_benchmark("patch-membrane")->build(type, 4);
  flat.material.thickness = 0.0;
  try {
    solve(flat, data, "");
    FAIL() << "zero thickness solved";
  } catch (const BadInput &e) {
    EXPECT_NE(e.what.find("ebqu4 element 1"), std::string::npos) << e.what;
  }
  Model collapsed = find_benchmark("patch-membrane")->build(type, 4);
  // Element 5 (the inner one) collapsed onto its first side.
  int *nodes = &collapsed.mesh.blocks.front().nodes[16];
  nodes[2] = nodes[1];
  nodes[3] = nodes[0];
  try {
    solve(collapsed, data, "");
    FAIL() << "collapsed element solved";
  } catch (const BadInput &e) {
    EXPECT_NE(e.what.find("element 5"), std::string::npos) << e.what;
  }
  Model free = find_benchmark("patch-membrane")->build(type, 4);
  free.fixed.clear();
  EXPECT_THROW(solve(free, data, ""), BadInput);
}

}  // namespace
