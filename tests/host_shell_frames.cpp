// The shell host's directors, rotation axes and lamina frames as the
// library gives them, against an independent computation on a cylinder
// (the roof) and a sphere (the hemisphere).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "block_arrays.hpp"
#include "nodal_axes.hpp"
#include "obstacle_course.hpp"
#include "point_functions.hpp"

namespace {

using namespace shell;

Vec3 cross(const Vec3 &a, const Vec3 &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3 &a, const Vec3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 unit(const Vec3 &a) {
  const double l = std::sqrt(dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}
double distance(const Vec3 &a, const Vec3 &b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Tangents of element e at a point, summed here from the shape functions.
void tangents(const Model &m, std::size_t e, const std::vector<double> &dnat, Vec3 &t1, Vec3 &t2) {
  const ElementBlock &b = m.block();
  const std::size_t nn = static_cast<std::size_t>(b.type->nodes);
  t1 = t2 = {0, 0, 0};
  for (std::size_t k = 0; k < nn; ++k)
    for (int c = 0; c < 3; ++c) {
      const double x = m.mesh.coords[3 * static_cast<std::size_t>(b.nodes[e * nn + k]) + static_cast<std::size_t>(c)];
      t1[c] += dnat[2 * k] * x;
      t2[c] += dnat[2 * k + 1] * x;
    }
}

class Surfaces : public ::testing::TestWithParam<std::tuple<const char *, const char *>> {};

TEST_P(Surfaces, AveragedNormalsAreTheMeanOfTheElementNormalsAndNearTheExactOnes) {
  const ElementType &type = *host_common::find_element_type(std::get<1>(GetParam()));
  const Model m = find_benchmark(std::get<0>(GetParam()))->build(type, 6);
  const std::vector<Vec3> averaged = averaged_normals(m.mesh);
  // Independently: every element's normal at its nodes, summed per node.
  std::vector<Vec3> sum(m.nodes(), Vec3{0, 0, 0});
  const host_common::Topology topo = host_common::topology(type);
  const ElementBlock &b = m.block();
  for (std::size_t e = 0; e < b.size(); ++e)
    for (int j = 0; j < type.nodes; ++j) {
      const PointFunctions p = point_functions(type, topo.natural[static_cast<std::size_t>(j)][0],
                                               topo.natural[static_cast<std::size_t>(j)][1]);
      Vec3 t1, t2;
      tangents(m, e, p.dnat, t1, t2);
      const Vec3 n = unit(cross(t1, t2));
      Vec3 &s = sum[static_cast<std::size_t>(b.nodes[e * static_cast<std::size_t>(type.nodes) + static_cast<std::size_t>(j)])];
      for (int c = 0; c < 3; ++c) s[c] += n[c];
    }
  double worst = 0.0, to_exact = 0.0;
  for (std::size_t i = 0; i < m.nodes(); ++i) {
    worst = std::max(worst, distance(averaged[i], unit(sum[i])));
    to_exact = std::max(to_exact, distance(averaged[i], m.exact_normals[i]));
  }
  EXPECT_LT(worst, 1e-13);
  // Six elements per side, 15 degrees each at most: at an edge node the
  // normal of the flat-sided elements is off by about half of that.
  EXPECT_LT(to_exact, 0.2);
  EXPECT_GT(to_exact, 0.0);  // they are not the exact normals passed through
}

TEST_P(Surfaces, RotationAxesAreTheSmallestRotationOfTheReferenceFrame) {
  const ElementType &type = *host_common::find_element_type(std::get<1>(GetParam()));
  const Model m = find_benchmark(std::get<0>(GetParam()))->build(type, 6);
  for (std::size_t i = 0; i < m.nodes(); ++i) {
    // Rodrigues: R v = c v + k x v + (k . v)/(1 + c) k, k = z x d, c = z . d.
    const Vec3 z{0, 0, 1}, d = m.exact_normals[i], k = cross(z, d);
    const double c = dot(z, d);
    for (int axis = 0; axis < 2; ++axis) {
      const Vec3 v = axis == 0 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
      const Vec3 kv = cross(k, v);
      Vec3 r;
      for (int q = 0; q < 3; ++q) r[q] = c * v[q] + kv[q] + dot(k, v) / (1.0 + c) * k[q];
      EXPECT_LT(distance(r, axis == 0 ? m.v1[i] : m.v2[i]), 1e-13) << "node " << i;
    }
    EXPECT_LT(distance(m.director[i], d), 1e-14);
    EXPECT_LT(distance(cross(m.v1[i], m.v2[i]), m.director[i]), 1e-14);
  }
}

TEST_P(Surfaces, LaminaFramesAndPointDirectorsMatchTheirDefinitions) {
  const ElementType &type = *host_common::find_element_type(std::get<1>(GetParam()));
  const Model m = find_benchmark(std::get<0>(GetParam()))->build(type, 6);
  const ElementBlock &b = m.block();
  const std::size_t n = b.size();
  const int nel = static_cast<int>(n), ldder = 2, nn = type.nodes;
  std::vector<double> coor, dir, flat(3 * m.nodes());
  for (std::size_t i = 0; i < m.nodes(); ++i)
    for (int c = 0; c < 3; ++c) flat[3 * i + static_cast<std::size_t>(c)] = m.director[i][c];
  const std::vector<std::size_t> all = host_common::all_elements(b);
  host_common::gather_block(m.mesh.coords, b, all.data(), n, coor);
  host_common::gather_block(flat, b, all.data(), n, dir);
  std::vector<double> frame(9 * n), vunit(3 * n), vlen(n);
  std::vector<int> iflag(n);
  for (const host_common::PointData &p : host_common::rule_points(type)) {
    ebitrf(&nel, &ldder, &nn, coor.data(), p.dnat.data(), iflag.data(), frame.data());
    ebib3r(&nel, &nn, dir.data(), p.shp.data(), vunit.data(), vlen.data());
    for (std::size_t e = 0; e < n; ++e) {
      ASSERT_EQ(iflag[e], 0);
      Vec3 t1, t2, e1, e2, nl, director{0, 0, 0};
      tangents(m, e, p.dnat, t1, t2);
      for (int c = 0; c < 3; ++c) {
        e1[c] = frame[e + static_cast<std::size_t>(c) * n];
        e2[c] = frame[e + static_cast<std::size_t>(c) * n + 3 * n];
        nl[c] = frame[e + static_cast<std::size_t>(c) * n + 6 * n];
        for (int k = 0; k < nn; ++k)
          director[c] += p.shp[static_cast<std::size_t>(k)] *
                         m.director[static_cast<std::size_t>(b.nodes[e * static_cast<std::size_t>(nn) + static_cast<std::size_t>(k)])][c];
      }
      EXPECT_LT(distance(nl, unit(cross(t1, t2))), 1e-14);
      EXPECT_NEAR(dot(e1, e2), 0.0, 1e-14);
      EXPECT_LT(distance(cross(e1, e2), nl), 1e-14);
      // Symmetric: the angle from t1 to e1 equals that from t2 to e2.
      EXPECT_NEAR(dot(unit(t1), e1), dot(unit(t2), e2), 1e-14);
      const Vec3 u{vunit[e], vunit[e + n], vunit[e + 2 * n]};
      EXPECT_LT(distance(u, unit(director)), 1e-14);
      EXPECT_NEAR(vlen[e], std::sqrt(dot(director, director)), 1e-14);
      // The interpolated director stays near the lamina normal.
      EXPECT_GT(dot(u, nl), 0.99);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    CylinderAndSphere, Surfaces,
    ::testing::Combine(::testing::Values("scordelis-lo", "pinched-hemisphere"),
                       ::testing::Values("ebqu4", "ebqu9", "ebtr6")));

// A director opposite the reference normal is carried from the second
// reference: orthonormal axes, no NaN.
TEST(RotationAxes, AReversedDirectorTakesTheSecondReference) {
  std::vector<Vec3> d = {{0, 0, -1}, unit({1e-7, 0, -1}), {0, 0, 1}}, v1, v2, vn;
  carried_frames(d, v1, v2, vn);
  for (std::size_t i = 0; i < d.size(); ++i) {
    EXPECT_LT(distance(vn[i], d[i]), 1e-14) << i;
    EXPECT_NEAR(dot(v1[i], v2[i]), 0.0, 1e-14);
    EXPECT_LT(distance(cross(v1[i], v2[i]), vn[i]), 1e-14) << i;
  }
  EXPECT_LT(distance(v1[0], {1, 0, 0}), 1e-15);
  EXPECT_LT(distance(v2[0], {0, -1, 0}), 1e-15);
}

}  // namespace
