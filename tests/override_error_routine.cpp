// A host that defines the kernel's error routine in its own executable gets
// its own routine called: the element library reaches the kernel through
// the dynamic linker, never through a local binding.
#include <gtest/gtest.h>

#include <string>

#include "zunvek_elem.h"

namespace {
int host_calls = 0;
std::string host_text;
}  // namespace

extern "C" int ehrprog(int *value, const char *text, void *, int length) noexcept {
  ++host_calls;
  host_text.assign(text, length);
  *value = 2;  // correct the point number in place
  return 0;
}

TEST(HostKernel, HostErrorRoutineReplacesTheKernels) {
  int iopt = EBOPT_SHAPE, iface = 0, ncol = 2, ldres = 1, ipt = 17;
  double xi[1] = {0.0}, wgt = 0.0, res[2] = {0.0, 0.0};
  // With the stand-in kernel a null errctx would abort; the host's routine
  // answers "go on" after correcting the value.
  EXPECT_EQ(ebba2(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res, nullptr), 0);
  EXPECT_EQ(host_calls, 1);
  EXPECT_EQ(host_text, "INVALID NUMBER OF POINT");
  EXPECT_EQ(ipt, 2);
  EXPECT_EQ(xi[0], -0.5773502691896258);
}
