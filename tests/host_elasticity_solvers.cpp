// The serial solvers' failures: a singular stiffness (a sector without its
// supports) is refused by every solver with the same words, and a
// supported one is not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "linear_system.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"

namespace {

using namespace elasticity;

// The sector turned and lifted off its symmetry planes (angles 10 to 80
// degrees, heights 0.1 to 1): no node is supported.
Problem unsupported(const ElementType &type) {
  const Cylinder c;
  Mesh mesh = sector(type, 1, c);
  for (std::size_t n = 0; n < mesh.node_count(); ++n) {
    double *x = &mesh.coords[3 * n];
    const double r = std::hypot(x[0], x[1]), angle = std::atan2(x[1], x[0]);
    const double turned = 0.17453292519943295 + angle * (70.0 / 90.0);
    x[0] = r * std::cos(turned);
    x[1] = r * std::sin(turned);
    x[2] = 0.1 + 0.9 * x[2];
  }
  return make_problem(std::move(mesh), c, Material{});
}

TEST(ElasticitySolvers, EverySerialSolverRefusesASingularSystemAlike) {
  for (const char *type_name : {"ebhe8", "ebte10"}) {
    const ElementType &type = *host_common::find_element_type(type_name);
    const Problem p = unsupported(type);
    ASSERT_EQ(p.equations, static_cast<int>(p.dofs()));
    for (const std::string &solver : cholesky_names()) {
      std::unique_ptr<LinearSystem> s = serial_system(solver);
      s->assemble(p);
      try {
        s->prepare();
        s->solve(p, std::vector<double>(p.dofs(), 1.0));
        ADD_FAILURE() << solver << " " << type_name << ": solved a singular system";
      } catch (const SolverError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("the stiffness matrix is not positive definite: ", 0), 0u)
            << solver << " " << type_name << ": " << e.what();
      }
    }
  }
}

}  // namespace
