// A host that defines only e_daxpy (the zeroing stays the stand-in's): the
// element library must not take the stand-in's vector routines as bound,
// so every Jacobian update of ebuja0, ebujac and ebudnx reaches this
// routine, one call per (node, global coordinate, natural coordinate),
// node outermost, with the stated arguments.
#include <gtest/gtest.h>

#include <vector>

#include "tests/mapping_kernel_checks.hpp"
#include "zunvek_elem.h"

namespace {

struct Update {
  int n, incx, incy;
  const double *a;
  const double *x;
  double *y;
};
std::vector<Update> updates;

}  // namespace

extern "C" void e_daxpy(const int *n, const double *a, const double *x, const int *incx,
                        double *y, const int *incy) noexcept {
  updates.push_back({*n, *incx, *incy, a, x, y});
  for (int k = 0; k < *n; ++k) y[k * *incy] = y[k * *incy] + *a * x[k * *incx];
}

namespace {

using namespace zunvek::testing;

TEST(HostUpdateOnly, EveryUpdateIsACallInOrderWithTheStatedArguments) {
  for (Assembler routine : {Assembler::kEbuja0, Assembler::kEbujac, Assembler::kEbudnx}) {
    for (int ndim = 1; ndim <= 3; ++ndim) {
      SCOPED_TRACE(std::string(name_of(routine)) + ", ndim " + std::to_string(ndim));
      const JacobianBlock block(37, ndim, ndim == 3 ? 20 : 4 * ndim);
      std::vector<double> jac(block.entries(), -7.0), det(block.nel);
      std::vector<double> dglob(static_cast<std::size_t>(block.nel) * ndim * block.nnode);
      updates.clear();
      assemble(routine, block, jac, det, dglob);
      if (HasFatalFailure()) return;
      ASSERT_EQ(updates.size(), static_cast<std::size_t>(block.nnode * ndim * ndim));
      std::size_t call = 0;
      for (int k = 0; k < block.nnode; ++k)
        for (int j = 0; j < ndim; ++j)
          for (int i = 0; i < ndim; ++i, ++call) {
            const Update &u = updates[call];
            EXPECT_EQ(u.n, block.nel) << call;
            EXPECT_EQ(u.incx, 1) << call;
            EXPECT_EQ(u.incy, 1) << call;
            EXPECT_EQ(u.a, &block.dnat[i + k * ndim]) << call;
            EXPECT_EQ(u.x, block.column(j, k)) << call;
            EXPECT_EQ(u.y, &jac[static_cast<std::size_t>(i + j * ndim) * block.nel]) << call;
          }
    }
  }
}

}  // namespace
