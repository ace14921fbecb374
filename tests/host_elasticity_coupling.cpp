// The end cap's distributing coupling: a force and a moment at the
// reference point become nodal forces on the top face that balance them,
// and with the face's weights a pure axial force at the weighted centroid
// becomes exactly the consistent load of a uniform traction.
#include <gtest/gtest.h>

#include <cmath>

#include "loads.hpp"

namespace {

using namespace elasticity;

Problem top_problem(const char *type, int level) {
  const Cylinder c;
  return make_problem(sector(*host_common::find_element_type(type), level, c), c, Material{});
}

struct Balance {
  std::array<double, 3> force{}, moment{};
};

Balance resultant(const Problem &p, const std::vector<double> &f, const std::array<double, 3> &about) {
  Balance b;
  for (std::size_t n = 0; n < p.mesh.node_count(); ++n) {
    const double *x = &p.mesh.coords[3 * n];
    const double r[3] = {x[0] - about[0], x[1] - about[1], x[2] - about[2]};
    const double *fn = &f[3 * n];
    for (std::size_t c = 0; c < 3; ++c) b.force[c] += fn[c];
    b.moment[0] += r[1] * fn[2] - r[2] * fn[1];
    b.moment[1] += r[2] * fn[0] - r[0] * fn[2];
    b.moment[2] += r[0] * fn[1] - r[1] * fn[0];
  }
  return b;
}

TEST(ElasticityCoupling, NodalForcesBalanceTheForceAndMomentAtTheReference) {
  const std::array<double, 3> force{0.3, -0.7, 1.9}, moment{0.05, 0.4, -0.25};
  for (const char *type : {"ebhe8", "ebhe20", "ebte10", "ebwe15", "ebpy13"}) {
    const Problem p = top_problem(type, 2);
    const std::vector<double> w = face_weights(p, p.top);
    // A reference point off the face, so that the moment arms matter.
    const std::array<double, 3> reference{0.9, 1.1, 1.6};
    const Coupling weighted = weighted_coupling(p, w, reference);
    const Coupling equal = equal_coupling(p, weighted);
    for (const Coupling *c : {&weighted, &equal}) {
      ASSERT_EQ(c->status, ZUNVEK_DONE) << type;
      const Balance b = resultant(p, distribute(*c, p.mesh.node_count(), force, moment), reference);
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.force[k], force[k], 1e-12) << type << " force " << k;
        EXPECT_NEAR(b.moment[k], moment[k], 1e-12) << type << " moment " << k;
      }
    }
  }
}

TEST(ElasticityCoupling, AxialForceAtTheWeightedCentroidIsTheConsistentLoad) {
  for (const char *type : {"ebhe20", "ebte4", "ebwe6"}) {
    const Problem p = top_problem(type, 2);
    const std::vector<double> w = face_weights(p, p.top);
    double area = 0.0;
    for (double v : w) area += v;
    // The top is a quarter annulus: pi (b^2 - a^2) / 4, to within the
    // faces' straight (linear types) or curved edges.
    EXPECT_NEAR(area, 3.141592653589793 * 3 / 4, p.mesh.blocks[0].type->order == 1 ? 2e-2 : 1e-4) << type;
    const Coupling c = weighted_coupling(p, w);
    ASSERT_EQ(c.status, ZUNVEK_DONE);
    const std::vector<double> f = distribute(c, p.mesh.node_count(), {0.0, 0.0, 2.0}, {0.0, 0.0, 0.0});
    for (std::size_t n = 0; n < p.mesh.node_count(); ++n) {
      EXPECT_NEAR(f[3 * n + 2], 2.0 * w[n] / area, 1e-14) << type << " node " << n;
      EXPECT_NEAR(f[3 * n], 0.0, 1e-14);
      EXPECT_NEAR(f[3 * n + 1], 0.0, 1e-14);
    }
    // And the reference point follows the weighted mean of the axial motion.
    std::vector<double> u(3 * p.mesh.node_count(), 0.0);
    double mean = 0.0;
    for (std::size_t n = 0; n < p.mesh.node_count(); ++n) {
      u[3 * n + 2] = 0.01 * p.mesh.coords[3 * n];
      mean += w[n] * u[3 * n + 2] / area;
    }
    EXPECT_NEAR(reference_motion(c, u, 2), mean, 1e-15) << type;
  }
}

TEST(ElasticityCoupling, PressureLoadSumsToThePressureOnTheBore) {
  // The bore's consistent load: its resultant is p times the projected
  // area, a (1, 1, 0) h for the quarter turn (outward from the axis).
  for (const char *type : {"ebhe8", "ebhe20", "ebte10", "ebwe15", "ebpy5"}) {
    const Problem p = top_problem(type, 3);
    const std::vector<double> f = pressure_load(p, p.bore, 1.0);
    const Balance b = resultant(p, f, {0.0, 0.0, 0.0});
    EXPECT_NEAR(b.force[0], 1.0, 1e-12) << type;
    EXPECT_NEAR(b.force[1], 1.0, 1e-12) << type;
    EXPECT_NEAR(b.force[2], 0.0, 1e-14) << type;
    // Every force of a linear face points away from the axis (quadratic
    // faces put inward forces on their corners).
    if (p.mesh.blocks[0].type->order != 1) continue;
    for (std::size_t n = 0; n < p.mesh.node_count(); ++n) {
      const double *x = &p.mesh.coords[3 * n];
      EXPECT_GE(f[3 * n] * x[0] + f[3 * n + 1] * x[1], -1e-15) << type << " node " << n;
    }
  }
}

}  // namespace
