// The shell host under large rotations: the tangent of one distorted,
// strongly deformed element of every type against finite differences of
// its strain energy (a sign slip in a geometric stiffness term fails it),
// rigid turns of the roof through the reversal of the director, the first
// steps of the rolled cantilever against the exact position, the
// elastica's tip against an independent quadrature, and the program's
// answers to bad and diverging input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "nodal_axes.hpp"
#include "nonlinear_course.hpp"
#include "program_run.hpp"

namespace {

using namespace shell;
using host_testing::run_executable;

// One element of the type on a distorted, slightly curved patch, its
// directors averaged from the element normals.
Model one_element(const ElementType &type) {
  Model m;
  m.mesh.name = type.name;
  m.material = {0.1, 1e6, 0.3};
  const host_common::Topology topo = host_common::topology(type);
  for (const auto &xi : topo.natural) {
    const double r = xi[0], s = xi[1];
    m.mesh.coords.insert(m.mesh.coords.end(),
                         {1.0 * r + 0.15 * s + 0.05 * r * s, 0.1 * r + 0.8 * s - 0.04 * r * r,
                          0.08 * r * r - 0.05 * s * s + 0.03 * r * s});
  }
  ElementBlock block;
  block.type = &type;
  for (int k = 0; k < type.nodes; ++k) block.nodes.push_back(k);
  m.mesh.blocks = {block};
  nodal_axes(m);
  return m;
}

double energy(const TypeData &data, const Model &m, const ElementNodes2 &el,
              const std::vector<ReferencePoint> &ref, const std::vector<double> &q) {
  ElementResponse r;
  element_response(data, m.material, moved(el, q.data()), ref, false, false, r);
  return r.energy;
}

TEST(ShellNonlinear, TangentIsTheSecondDerivativeOfTheEnergy) {
  for (const ElementType *type : shell_types()) {
    SCOPED_TRACE(type->name);
    const TypeData data = type_data(*type);
    const Model m = one_element(*type);
    const ReferenceData ref = reference_data(m, data);
    // A deformed state: stretched, sheared, bent and turned by up to 0.6
    // radians, so that the stresses (and the geometric stiffness) matter.
    ShellState state = reference_state(m);
    const int nn = type->nodes, n = kDofs * nn;
    std::vector<double> q(static_cast<std::size_t>(n));
    for (int k = 0; k < nn; ++k) {
      const double *x = &m.mesh.coords[3 * static_cast<std::size_t>(k)];
      const double du[3] = {0.06 * x[0] + 0.03 * x[1] * x[1], -0.04 * x[1] + 0.05 * x[0] * x[1],
                            0.3 * x[0] * x[0] + 0.2 * x[1]};
      for (int c = 0; c < 3; ++c) {
        state.u[3 * static_cast<std::size_t>(k) + static_cast<std::size_t>(c)] = du[c];
        state.x[3 * static_cast<std::size_t>(k) + static_cast<std::size_t>(c)] = x[c] + du[c];
      }
      q[static_cast<std::size_t>(kDofs * k + 3)] = 0.4 * x[1] - 0.1;
      q[static_cast<std::size_t>(kDofs * k + 4)] = 0.6 * x[0] + 0.05 * k;
    }
    ASSERT_EQ(turn_directors(state, q), -1);
    const ElementNodes2 el = element_nodes(m, state, 0);
    ElementResponse r;
    element_response(data, m.material, el, ref.points[0], true, true, r);
    std::vector<double> zero(static_cast<std::size_t>(n), 0.0);
    EXPECT_NEAR(energy(data, m, el, ref.points[0], zero), r.energy, 1e-12 * r.energy);
    const double h = 3e-4;
    double kmax = 0.0, fmax = 0.0, kerr = 0.0, ferr = 0.0;
    for (double v : r.tangent) kmax = std::max(kmax, std::fabs(v));
    for (double v : r.force) fmax = std::max(fmax, std::fabs(v));
    for (int i = 0; i < n; ++i) {
      std::vector<double> p = zero, mi = zero;
      p[static_cast<std::size_t>(i)] = h;
      mi[static_cast<std::size_t>(i)] = -h;
      const double g = (energy(data, m, el, ref.points[0], p) - energy(data, m, el, ref.points[0], mi)) / (2 * h);
      ferr = std::max(ferr, std::fabs(g - r.force[static_cast<std::size_t>(i)]));
      for (int j = 0; j < n; ++j) {
        auto at = [&](double a, double b) {
          std::vector<double> w = zero;
          w[static_cast<std::size_t>(i)] += a;
          w[static_cast<std::size_t>(j)] += b;
          return energy(data, m, el, ref.points[0], w);
        };
        const double fd = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
        // Against the diagonal of its row and column: the rotations'
        // entries are (h / L)^2 smaller than the translations'.
        const double scale = std::sqrt(std::fabs(r.tangent[static_cast<std::size_t>(i + i * n)] *
                                                 r.tangent[static_cast<std::size_t>(j + j * n)]));
        kerr = std::max(kerr, std::fabs(fd - r.tangent[static_cast<std::size_t>(i + j * n)]) / scale);
      }
    }
    EXPECT_LT(ferr, 1e-6 * fmax);
    std::printf("%s: force error %.1e of the largest, tangent error %.1e of the diagonal\n", type->name, ferr / fmax, kerr);
    EXPECT_LT(kerr, 1e-4);
    (void)kmax;
  }
}

TEST(ShellNonlinear, RoofTurnedRigidlyThroughTheReversalHasNoStrain) {
  for (const char *name : {"ebqu4", "ebtr6"}) {
    SCOPED_TRACE(name);
    const ElementType &type = *host_common::find_element_type(name);
    const TypeData data = type_data(type);
    NonlinearProblem p = rigid_turn(type, false, 0, 270.0);
    NewtonSettings s;
    s.steps = 10;
    const NonlinearRun run = solve_nonlinear(p, data, s);
    ASSERT_GE(run.steps.size(), 10u);  // 27 degrees a step: cut steps count too
    EXPECT_EQ(run.steps.back().load_factor, 1.0);
    const double unit = 0.5 * p.model.material.young * run.volume;
    for (const StepRecord &r : run.steps) EXPECT_LT(std::fabs(r.energy), 1e-12 * unit) << r.load_factor;
    // The last state is the reference turned by 270 degrees about x.
    for (std::size_t n = 0; n < p.model.nodes(); ++n) {
      const double *x0 = &p.model.mesh.coords[3 * n];
      EXPECT_NEAR(run.state.x[3 * n], x0[0], 1e-7 * 25);
      EXPECT_NEAR(run.state.x[3 * n + 1], x0[2], 1e-7 * 25);
      EXPECT_NEAR(run.state.x[3 * n + 2], -x0[1], 1e-7 * 25);
    }
  }
}

TEST(ShellNonlinear, HalfATurnInOneStepIsAFlaggedReversal) {
  // The roof's held edge turned by 180 degrees at once: its directors
  // cannot be carried onto the reversed ones. Without cuts the run stops,
  // naming the node; with them it goes on.
  const ElementType &type = *host_common::find_element_type("ebqu4");
  const TypeData data = type_data(type);
  NonlinearProblem p = rigid_turn(type, false, 0, 180.0);
  NewtonSettings s;
  s.steps = 1;
  s.max_cuts = 0;
  try {
    solve_nonlinear(p, data, s);
    ADD_FAILURE() << "no failure";
  } catch (const NonlinearFailure &f) {
    EXPECT_NE(f.what.find("load step 1"), std::string::npos) << f.what;
    EXPECT_NE(f.what.find("node "), std::string::npos) << f.what;
    EXPECT_NE(f.what.find("reversed"), std::string::npos) << f.what;
  }
  s.max_cuts = 4;
  const NonlinearRun run = solve_nonlinear(p, data, s);
  EXPECT_GT(run.cuts, 0);
  EXPECT_EQ(run.steps.back().load_factor, 1.0);
}

TEST(ShellNonlinear, RolledCantileverFirstStepsFollowTheCircle) {
  const ElementType &type = *host_common::find_element_type("ebqu9");
  const TypeData data = type_data(type);
  NewtonSettings s;
  s.steps = 20;
  NonlinearProblem p = rolled_cantilever(type);
  // The first three steps only: a tenth of the moment at a time.
  s.steps = 10;
  const double l = 12.0;
  for (auto &m : p.moment)
    for (double &c : m) c *= 0.3;
  const NonlinearRun run = solve_nonlinear(p, data, s);
  ASSERT_EQ(run.steps.size(), 10u);
  for (const StepRecord &r : run.steps) {
    const double t = 2.0 * 3.14159265358979323846 * 0.3 * r.load_factor;
    EXPECT_NEAR(r.tip[0], l * (std::sin(t) / t - 1.0), 2e-3 * l) << r.load_factor;
    EXPECT_NEAR(r.tip[2], l * (1.0 - std::cos(t)) / t, 2e-3 * l) << r.load_factor;
    EXPECT_LE(r.iterations, 12);
  }
}

// The elastica by quadrature: with the tip angle a, k = P L^2 / EI,
// sqrt(2 k) = integral over theta in [0, a] of 1 / sqrt(sin a - sin theta)
// and w / L = the integral of sin(theta) with the same weight over
// sqrt(2 k); theta = a (1 - v^2) removes the singularity at theta = a;
// two-point Gauss on 4000 panels.
double elastica_by_quadrature(double k) {
  auto integral = [](double a, bool deflection) {
    const int panels = 4000;
    const double g = 0.5 / std::sqrt(3.0);
    double sum = 0.0;
    for (int i = 0; i < panels; ++i)
      for (double off : {0.5 - g, 0.5 + g}) {
        const double v = (i + off) / panels;
        const double th = a * (1.0 - v * v);
        const double f = 2.0 * a * v / std::sqrt(std::sin(a) - std::sin(th));
        sum += 0.5 / panels * f * (deflection ? std::sin(th) : 1.0);
      }
    return sum;
  };
  double lo = 1e-6, hi = 1.5;
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (integral(mid, false) / std::sqrt(2.0) < std::sqrt(k))
      lo = mid;
    else
      hi = mid;
  }
  const double a = 0.5 * (lo + hi);
  return integral(a, true) / std::sqrt(2.0 * k);
}

TEST(ShellNonlinear, ElasticaOfTheHostMatchesAQuadrature) {
  for (double k : {0.5, 1.0, 2.0, 3.0, 4.0}) {
    double u = 0.0, w = 0.0;
    elastica_tip(k, 1.0, u, w);
    EXPECT_NEAR(w, elastica_by_quadrature(k), 1e-10) << k;
  }
  // The published tip deflections w / L at k = 1 and 4: 0.30172, 0.66996.
  double u = 0.0, w = 0.0;
  elastica_tip(1.0, 1.0, u, w);
  EXPECT_NEAR(w, 0.30172, 1e-5);
  elastica_tip(4.0, 1.0, u, w);
  EXPECT_NEAR(w, 0.66996, 1e-5);
}

TEST(ShellNonlinear, ProgramRejectsBadStepsAndStopsOnDivergence) {
  auto run = run_executable(SHELL_PROGRAM, "--nonlinear --steps 0");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("--steps"), std::string::npos) << run.output;
  run = run_executable(SHELL_PROGRAM, "--steps 5");
  EXPECT_EQ(run.status, 2) << run.output;
  // The full circle in one step with two iterations cannot converge: the
  // step is cut, then the run stops naming the step, without a NaN.
  run = run_executable(SHELL_PROGRAM,
                       "--nonlinear --benchmark rolled-cantilever --type ebqu4 --steps 1 --max-iterations 2");
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_NE(run.output.find("load step 1"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("nan"), std::string::npos) << run.output;
}

TEST(ShellNonlinear, ProgramReportsStepsAsJson) {
  const auto run = run_executable(SHELL_PROGRAM,
                                  "--nonlinear --benchmark tip-force-cantilever --type ebqu9 --json", true);
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char *key : {"\"nonlinear\"", "\"steps\"", "\"load_factor\": 0.125", "\"tip\": {\"u\"",
                          "\"iterations\"", "\"residuals\"", "\"checks\""})
    EXPECT_NE(run.output.find(key), std::string::npos) << key;
  EXPECT_EQ(run.output.find("\"ok\": false"), std::string::npos) << run.output;
}

}  // namespace
