// A C++ host of the installed library: the 3-node bar through a handler
// that corrects the point number, and a kernel routine called directly.
#include <cstdio>
#include <string_view>

#include "zunvek_elem.h"
#include "zunvek_kernel.h"

static_assert(noexcept(ebba3(nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr)),
              "the routines are declared noexcept");

int main() {
  zunvek_error_handler handler{
      [](zunvek_error_handler *, int *value, const char *text, int length) {
        if (std::string_view(text, static_cast<std::size_t>(length)) !=
            "INVALID NUMBER OF POINT")
          return 1;
        *value = 5;  // the middle point of the 3-point rule
        return 0;
      },
      nullptr};
  int iopt = EBOPT_SHAPE, iface = 0, ncol = 3, ldres = 1, ipt = 7;
  double xi[1] = {0.3}, wgt = 0.0, shp[3] = {9.0, 9.0, 9.0};
  int failures = 0;
  if (ebba3(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, shp, &handler) !=
      ZUNVEK_DONE)
    ++failures;
  if (ipt != 5 || xi[0] != 0.0 || wgt != 0.888888888888889 || shp[2] != 1.0)
    ++failures;

  const int n = 3, inc = 1;
  e_dzero(&n, shp, &inc);
  if (shp[0] != 0.0 || shp[1] != 0.0 || shp[2] != 0.0) ++failures;

  std::printf("C++ consumer of ZUNVekElemShared %s: %s\n",
              ZUNVEK_ELEM_VERSION_STRING, failures ? "FAILED" : "ok");
  return failures ? 1 : 0;
}
