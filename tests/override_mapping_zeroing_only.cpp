// A host that defines only e_dzero (the update stays the stand-in's): the
// element library must not take the stand-in's vector routines as bound,
// so ebuja0, ebujac and ebudnx each zero their Jacobians through this
// routine, once, with the stated count, before the updates build them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/mapping_kernel_checks.hpp"
#include "zunvek_elem.h"

namespace {

struct Zeroing {
  int n, inc;
  double *x;
};
std::vector<Zeroing> zeroings;

}  // namespace

extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  zeroings.push_back({*n, *incx, x});
  for (int k = 0; k < *n; ++k) x[k * *incx] = 0.0;
}

namespace {

using namespace zunvek::testing;

TEST(HostZeroingOnly, JacobiansAreZeroedByTheHostThenUpdated) {
  for (Assembler routine : {Assembler::kEbuja0, Assembler::kEbujac, Assembler::kEbudnx}) {
    for (int ndim = 1; ndim <= 3; ++ndim) {
      SCOPED_TRACE(std::string(name_of(routine)) + ", ndim " + std::to_string(ndim));
      const JacobianBlock block(37, ndim, ndim == 3 ? 20 : 4 * ndim);
      std::vector<double> jac(block.entries(), -7.0), det(block.nel);
      std::vector<double> dglob(static_cast<std::size_t>(block.nel) * ndim * block.nnode);
      zeroings.clear();
      assemble(routine, block, jac, det, dglob);
      if (HasFatalFailure()) return;
      ASSERT_EQ(zeroings.size(), 1u);
      EXPECT_EQ(zeroings[0].n, static_cast<int>(block.entries()));
      EXPECT_EQ(zeroings[0].inc, 1);
      EXPECT_EQ(zeroings[0].x, jac.data());
    }
  }
}

}  // namespace
