// The patch test: on distorted meshes of every solid type, a linear
// displacement field prescribed on the boundary is reproduced at every
// interior node to rounding, with its constant stress, by the host's
// block assembly through the library and the sparse Cholesky.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "element_types.hpp"
#include "field_errors.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"

namespace {

using namespace elasticity;
using host_common::cholesky_names;
using host_common::make_cholesky;

// y = K x for the symmetric matrix held as its upper node blocks.
std::vector<double> multiply(const BlockMatrix &k, const std::vector<double> &x) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t B = 0; B < k.nodes; ++B)
    for (std::size_t at = k.start[B]; at < k.start[B + 1]; ++at) {
      const std::size_t A = static_cast<std::size_t>(k.rows[at]);
      const double *b = &k.blocks[9 * at];
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
          y[3 * A + i] += b[i + 3 * j] * x[3 * B + j];
          if (A != B) y[3 * B + j] += b[i + 3 * j] * x[3 * A + i];
        }
    }
  return y;
}

std::array<double, 3> linear_field(const double *x) {
  return {1e-3 + 2e-3 * x[0] - 1e-3 * x[1] + 4e-3 * x[2],
          -2e-3 + 1e-3 * x[0] + 3e-3 * x[1] - 2e-3 * x[2],
          5e-4 - 3e-3 * x[0] + 2e-3 * x[1] + 1e-3 * x[2]};
}

// See below: the one type whose rule does not integrate its functions.
bool rational_rule(const host_common::ElementType &type) {
  return std::string(type.name) == "ebpy13";
}

TEST(ElasticityPatchTest, LinearFieldIsReproducedOnDistortedMeshesOfEveryType) {
  const Cylinder c;
  const Material m{500.0, 0.25};
  for (const auto &type : host_common::element_types()) {
    if (type.dim != 3) continue;
    Problem p = make_problem(sector(type, 2, c), c, m);
    // Interior nodes moved by up to 0.01 in each direction (the smallest
    // distance between nodes at level 2 is about 0.06, between the 13-node
    // pyramids' apex and mid-edge nodes); boundary nodes stay, so that the
    // boundary is the same surface.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> shift(-0.01, 0.01);
    std::vector<char> boundary(p.mesh.node_count(), 0);
    for (std::size_t n = 0; n < p.mesh.node_count(); ++n) {
      double *x = &p.mesh.coords[3 * n];
      const double r = std::hypot(x[0], x[1]);
      const double tol = 1e-9;
      boundary[n] = std::fabs(r - c.inner) < tol || std::fabs(r - c.outer) < tol ||
                    std::fabs(x[0]) < tol || std::fabs(x[1]) < tol || std::fabs(x[2]) < tol ||
                    std::fabs(x[2] - c.height) < tol;
      if (!boundary[n])
        for (std::size_t k = 0; k < 3; ++k) x[k] += shift(random);
    }
    // Every dof of a boundary node prescribed.
    std::vector<double> prescribed(3 * p.mesh.node_count(), 0.0);
    p.equation.assign(prescribed.size(), -1);
    p.equations = 0;
    for (std::size_t n = 0; n < p.mesh.node_count(); ++n) {
      const auto u = linear_field(&p.mesh.coords[3 * n]);
      for (std::size_t k = 0; k < 3; ++k)
        if (boundary[n]) prescribed[3 * n + k] = u[k];
        else p.equation[3 * n + k] = p.equations++;
    }
    ASSERT_GT(p.equations, 0) << type.name;
    const Assembled k = assemble(p, kBlockSize);
    ASSERT_EQ(k.inverted, 0u) << type.name;
    // The energy of a homogeneous strain is the volume times its density,
    // the same volume for every strain: a stretch, a shear and a mix.
    {
      const double strains[3][9] = {{1e-3, 0, 0, 0, -2e-3, 0, 0, 0, 5e-4},
                                    {0, 2e-3, 0, 1e-3, 0, -1e-3, 0, 3e-3, 0},
                                    {2e-3, -1e-3, 4e-3, 1e-3, 3e-3, -2e-3, -3e-3, 2e-3, 1e-3}};
      std::vector<double> volumes;
      for (const auto &g : strains) {
        std::vector<double> u(3 * p.mesh.node_count());
        for (std::size_t n = 0; n < p.mesh.node_count(); ++n)
          for (std::size_t i = 0; i < 3; ++i)
            u[3 * n + i] = g[3 * i] * p.mesh.coords[3 * n] + g[3 * i + 1] * p.mesh.coords[3 * n + 1] +
                           g[3 * i + 2] * p.mesh.coords[3 * n + 2];
        const std::vector<double> ku = multiply(k.matrix, u);
        double energy = 0.0, sigma[6];
        for (std::size_t d = 0; d < u.size(); ++d) energy += u[d] * ku[d];
        stress_of_gradient(m, g, sigma);
        const double density = sigma[0] * g[0] + sigma[1] * g[4] + sigma[2] * g[8] +
                               sigma[3] * (g[5] + g[7]) + sigma[4] * (g[2] + g[6]) +
                               sigma[5] * (g[1] + g[3]);
        volumes.push_back(energy / density);
      }
      EXPECT_NEAR(volumes[1], volumes[0], (rational_rule(type) ? 1e-7 : 1e-12) * volumes[0]) << type.name;
      EXPECT_NEAR(volumes[2], volumes[0], (rational_rule(type) ? 1e-7 : 1e-12) * volumes[0]) << type.name;
      EXPECT_NEAR(volumes[0], 3.141592653589793 * 3 / 4, 2e-2) << type.name;
    }
    const std::vector<double> load = multiply(k.matrix, prescribed);
    std::vector<double> b(static_cast<std::size_t>(p.equations));
    for (std::size_t d = 0; d < load.size(); ++d)
      if (p.equation[d] >= 0) b[static_cast<std::size_t>(p.equation[d])] = -load[d];
    auto solver = make_cholesky(cholesky_names().front());
    solver->factor(free_upper(k.matrix, p.equation));
    const std::vector<double> x = solver->solve(b);
    std::vector<double> u = prescribed;
    double worst = 0.0;
    for (std::size_t d = 0; d < u.size(); ++d)
      if (p.equation[d] >= 0) {
        u[d] = x[static_cast<std::size_t>(p.equation[d])];
        worst = std::max(worst, std::fabs(u[d] - linear_field(&p.mesh.coords[3 * (d / 3)])[d % 3]));
      }
    // The 13-node pyramid's rational functions are not integrated exactly
    // by its 27-point rule, so the discrete equations of the linear field
    // hold only to quadrature accuracy: about 4e-10 on the undistorted
    // (already curved) mesh, growing with the distortion, 1.5e-7 here,
    // against field values of about 1e-2. Every other type to rounding.
    const bool rational = rational_rule(type);
    EXPECT_LT(worst, rational ? 1e-6 : 1e-13) << type.name;
    // The constant stress of the field in every element.
    const double g[9] = {2e-3, -1e-3, 4e-3, 1e-3, 3e-3, -2e-3, -3e-3, 2e-3, 1e-3};
    double s[6];
    stress_of_gradient(m, g, s);
    for (const auto &t : element_stresses(p, u))
      for (std::size_t q = 0; q < 6; ++q)
        ASSERT_NEAR(t[q], s[q], rational ? 1e-3 : 1e-11) << type.name << " " << q;
  }
}

TEST(ElasticityPatchTest, BlockAndSingleElementAssemblyAgree) {
  // The block path and one element per call give the same matrix: the
  // element index is innermost, nothing mixes elements.
  const Cylinder c;
  for (const char *name : {"ebhe20", "ebte10", "ebpy13"}) {
    const Problem p = make_problem(sector(*host_common::find_element_type(name), 2, c), c, Material{});
    const Assembled blocks = assemble(p, kBlockSize), single = assemble(p, 1);
    ASSERT_EQ(blocks.matrix.blocks.size(), single.matrix.blocks.size());
    for (std::size_t i = 0; i < blocks.matrix.blocks.size(); ++i)
      ASSERT_EQ(blocks.matrix.blocks[i], single.matrix.blocks[i]) << name << " entry " << i;
  }
}

}  // namespace
