/* A C host of the installed library: the 8-node hexahedron's shape
 * functions at the centre, and an error handler that aborts. */
#include <stdio.h>
#include <string.h>

#include "zunvek_elem.h"

/* Calls ebhe8 from C twice, once with a valid shape request and once with option 99, and turns
   mismatches into a nonzero exit status. The handler reaches main's counter through its user
   pointer, so the second call is checked for both its status and its single report. */
static int abort_quietly(zunvek_error_handler *self, int *value,
                         const char *text, int length) {
  int *reports = (int *)self->user;
  (void)value;
  if (length == 21 && memcmp(text, "INVALID OPTION NUMBER", 21) == 0) ++*reports;
  return 1;
}

int main(void) {
  int reports = 0;
  zunvek_error_handler handler = {abort_quietly, &reports};
  int iopt = EBOPT_SHAPE, iface = 0, ncol = 8, ldres = 1, ipt = 1;
  double xi[3] = {0.5, 0.5, 0.5}, wgt = 0.0, shp[8];
  int failures = 0;

  if (ebhe8(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, shp, &handler) !=
      ZUNVEK_DONE)
    ++failures;
  for (int j = 0; j < 8; ++j)
    if (shp[j] != 0.125) ++failures;
  /* Point number 1 must replace the 0.5 start values with the centre and its weight. */
  if (xi[0] != 0.0 || wgt != 8.0) ++failures;

  iopt = 99;
  if (ebhe8(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, shp, &handler) !=
          ZUNVEK_ABORT ||
      reports != 1)
    ++failures;
  if (QUORVEX_VORN2_INTERNAL_ZUNVekElemShared() != 1) ++failures;

  printf("C consumer of ZUNVekElemShared %s: %s\n", ZUNVEK_ELEM_VERSION_STRING,
         failures ? "FAILED" : "ok");
  return failures ? 1 : 0;
}
