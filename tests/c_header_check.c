/* The public headers used from C: every declaration compiles as C99, and a
 * call through them works. */
#include <stdio.h>

#include "zunvek_elem.h"
#include "zunvek_kernel.h"

int main(void) {
  int iopt = EBOPT_SHAPE, iface = 0, ncol = 2, ldres = 1, ipt = 0;
  double xi[1] = {0.3}, wgt = 0.0, res[2] = {0.0, 0.0};
  int status = ebba2(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res, NULL);
  if (status != ZUNVEK_DONE || res[0] != 0.35 || res[1] != 0.65) {
    fprintf(stderr, "ebba2 from C: status %d, %.17g %.17g\n", status, res[0],
            res[1]);
    return 1;
  }
  if (QUORVEX_VORN2_INTERNAL_ZUNVekElemShared() != 1) return 1;
  return 0;
}
