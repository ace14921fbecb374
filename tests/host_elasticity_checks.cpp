// Every check of the displacements fails on a wrong answer: the solution of
// the finest level replaced by zero, doubled or NaN, for a type with every
// check (ebhe8) and a pyramid (fewer checks). The coupling's check, one of
// the load, fails on a wrong coupling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "linear_system.hpp"
#include "sparse_cholesky.hpp"
#include "study.hpp"

namespace {

using namespace elasticity;

enum class Wrong { none, zero, doubled, nan };

// Levels 2 and 3 of one type, the finest level's displacements made wrong.
void add_cases(Study &study, const char *type_name, Wrong wrong) {
  const ElementType *type = host_common::find_element_type(type_name);
  CaseResult open{Load::open, type, "embedded", {}, {}, {}};
  CaseResult closed{Load::closed, type, "embedded", {}, {}, {}};
  for (int level : {2, 3}) {
    const Problem p = make_problem(sector(*type, level, study.cylinder), study.cylinder, study.material);
    // Eigen where the build has it: no BLAS threads to wait for.
    const std::vector<std::string> names = cholesky_names();
    std::unique_ptr<LinearSystem> system = serial_system(names.back());
    system->assemble(p);
    system->prepare();
    const LevelLoads loads = level_loads(p);
    for (CaseResult *c : {&open, &closed}) {
      std::vector<double> f = loads.bore;
      if (c->load == Load::closed)
        for (std::size_t d = 0; d < f.size(); ++d) f[d] += loads.cap.forces[d];
      Solution s = system->solve(p, f);
      if (level == 3)
        for (double &u : s.u)
          u = wrong == Wrong::zero ? 0.0 : wrong == Wrong::doubled ? 2.0 * u
              : wrong == Wrong::nan ? NAN : u;
      c->levels.push_back(level_errors(p, level, *system, s, loads, c->load));
    }
  }
  study.cases.push_back(open);
  study.cases.push_back(closed);
}

bool is_coupling(const Check &c) { return c.what.find("coupling forces") != std::string::npos; }

TEST(ElasticityChecks, EveryCheckOfTheDisplacementsFailsOnAWrongSolution) {
  const struct {
    Wrong wrong;
    const char *name;
  } rows[] = {{Wrong::none, "right"}, {Wrong::zero, "zero"}, {Wrong::doubled, "doubled"}, {Wrong::nan, "NaN"}};
  for (const auto &row : rows) {
    Study study;
    add_cases(study, "ebhe8", row.wrong);
    add_cases(study, "ebpy5", row.wrong);
    add_orders(study);
    add_checks(study);
    // Per hexahedron case: errors, two orders, bore; closed ends also the
    // reference point and the coupling; per pyramid case: errors; closed
    // ends also the coupling.
    ASSERT_EQ(study.checks.size(), 2u * 4 + 2 + 2u * 1 + 1) << row.name;
    for (const Check &c : study.checks) {
      if (row.wrong == Wrong::none || is_coupling(c))
        EXPECT_TRUE(c.ok) << row.name << ": " << c.what;
      else
        EXPECT_FALSE(c.ok) << row.name << ": " << c.what;
    }
  }
}

TEST(ElasticityChecks, TheCouplingsCheckFailsOnAWrongCoupling) {
  for (double difference : {1e-3, double(NAN), double(INFINITY)}) {
    Study study;
    add_cases(study, "ebhe8", Wrong::none);
    study.cases.back().levels.back().coupling_difference = difference;
    add_checks(study);
    std::size_t failed = 0;
    for (const Check &c : study.checks)
      if (!c.ok) {
        EXPECT_TRUE(is_coupling(c)) << c.what;
        ++failed;
      }
    EXPECT_EQ(failed, 1u) << difference;
  }
}

}  // namespace
