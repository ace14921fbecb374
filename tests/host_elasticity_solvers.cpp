// The serial solvers' failures: a singular stiffness (a sector without its
// supports) is refused by every solver with the same words, and a
// supported one is not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "linear_system.hpp"
#include "memory_limit.hpp"
#include "options.hpp"
#include "program_run.hpp"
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

TEST(ElasticitySolvers, MemoryLimitTakesTheControlGroupsFromTheProcessUp) {
  // A control group tree of both versions: the tightest limit above the
  // process's group counts, "max" is none.
  const std::string root = std::string(ELASTICITY_SCRATCH) + "/cgroup";
  ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + root + "/a/b' '" + root +
                         "/memory/x'").c_str()), 0);
  std::ofstream(root + "/a/memory.max") << "1000000\n";
  std::ofstream(root + "/a/b/memory.max") << "max\n";
  std::ofstream(root + "/memory/x/memory.limit_in_bytes") << "2000000\n";
  const MemoryLimit v2 = memory_limit(root, "0::/a/b\n");
  EXPECT_EQ(v2.bytes, 1e6);
  EXPECT_EQ(v2.source, "the control group's memory.max");
  const MemoryLimit v1 = memory_limit(root, "4:memory:/x\n1:cpu:/x\n");
  EXPECT_EQ(v1.bytes, 2e6);
  const MemoryLimit none = memory_limit(root, "0::/elsewhere\n");
  EXPECT_GT(none.bytes, 2e6);  // the machine's, or the address-space limit
}

TEST(ElasticitySolvers, SizeCheckUnderPetscHoldsTheAddressSpaceLimitToEachRank) {
  // ebte10's level 6: about 2.7 GB on each of 8 ranks, 22 GB for the 8.
  const Options o = parse_options({"--petsc", "--type", "ebte10", "--refine", "6"});
  const std::string per_process = "the address-space limit (ulimit -v)";
  auto refusal = [&](const MemoryLimit &memory, int ranks_here) -> std::string {
    try {
      check_size(o, 8, ranks_here, memory);
    } catch (const host_common::InputError &e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(refusal({3.7e9, per_process, 64e9, "this machine's"}, 8), "");
  EXPECT_NE(refusal({2e9, per_process, 64e9, "this machine's"}, 8).find("on each of 8 ranks, more than " + per_process),
            std::string::npos);
  const MemoryLimit small_machine{16e9, "this machine's", 16e9, "this machine's"};
  EXPECT_NE(refusal(small_machine, 8).find("for the 8 on this machine, more than this machine's"), std::string::npos);
  EXPECT_EQ(refusal(small_machine, 2), "");  // the other six elsewhere
}

// Sanitizers reserve far more address space than any limit below.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZUNVEK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZUNVEK_TEST_SANITIZED 1
#endif
#endif

TEST(ElasticitySolvers, RunningOutOfMemoryIsNamedNeverAnAbort) {
#ifdef ZUNVEK_TEST_SANITIZED
  GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
#else
  // Address-space limits from where the libraries no longer load to where
  // the level fits: every run ends with a status (3 for memory that ran
  // out), none with a signal or as a failed check, and some with the
  // message.
  // Eigen's solver only: OpenBLAS, under CHOLMOD's factorisation, retries a
  // failed allocation of its buffers without end.
  int named = 0;
  for (const char *solver : {"eigen"})
    for (int megabytes = 240; megabytes <= 360; megabytes += 40) {
      const auto run = host_testing::run_executable(
          ELASTICITY_PROGRAM, std::string("--refine 3 --first-level 3 --type ebhe20 --solver ") + solver,
          // OpenBLAS's thread pool (loaded all the same) retries its
          // buffers' allocation without end under such a limit: one
          // thread, and a bound.
          false, "ulimit -v " + std::to_string(megabytes * 1024) +
                     "; OPENBLAS_NUM_THREADS=1 timeout 120 ");
      const std::string where = std::string(solver) + " " + std::to_string(megabytes) + " MB:\n" + run.output;
      EXPECT_NE(run.status, -1) << where;
      EXPECT_NE(run.status, 1) << where;
      EXPECT_NE(run.status, 124) << "did not end: " << where;
      if (run.status == 3) {
        EXPECT_NE(run.output.find("zunvek-elasticity: "), std::string::npos) << where;
        named += run.output.find("zunvek-elasticity: out of memory") != std::string::npos ? 1 : 0;
      }
    }
  EXPECT_GT(named, 0);
#endif
}

}  // namespace
