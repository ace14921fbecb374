/* zunvek-demo: a small host of the element library. It tabulates the bar
 * elements and integrates polynomials with their built-in Gauss points,
 * through the exported routines only. */
#include <math.h>
#include <stdio.h>

#include "zunvek_elem.h"

typedef int (*element_routine)(int *, int *, const int *, const int *, int *,
                               double *, double *, double *, void *);

/* An error handler that reports and aborts, chosen for every call. */
static int report_and_abort(zunvek_error_handler *self, int *value,
                            const char *text, int length) {
  (void)self;
  fprintf(stderr, "zunvek-demo: element routine reported \"%.*s\" (%d)\n",
          length, text, *value);
  return 1;
}

static void tabulate_bar(const char *name, element_routine bar, int nodes) {
  zunvek_error_handler handler = {report_and_abort, NULL};
  static const double points[] = {-1.0, -0.5, 0.0, 0.5, 1.0};
  int face = 0, ncol = nodes, ldres = 1, ipt = 0;
  printf("%s: shape functions and derivatives\n", name);
  printf("  %6s |", "xi");
  for (int j = 1; j <= nodes; ++j) printf("  N%-8d", j);
  printf("|");
  for (int j = 1; j <= nodes; ++j) printf("  dN%-7d", j);
  printf("\n");
  for (int p = 0; p < 5; ++p) {
    double xi[1] = {points[p]}, wgt = 0.0, n[3], d[3];
    int shape = EBOPT_SHAPE, deriv = EBOPT_DERIV;
    if (bar(&shape, &face, &ncol, &ldres, &ipt, xi, &wgt, n, &handler) ||
        bar(&deriv, &face, &ncol, &ldres, &ipt, xi, &wgt, d, &handler))
      return;
    printf("  %6.2f |", points[p]);
    for (int j = 0; j < nodes; ++j) printf(" %9.5f", n[j]);
    printf(" |");
    for (int j = 0; j < nodes; ++j) printf(" %9.5f", d[j]);
    printf("\n");
  }
}

/* Integrates x^k over [-1, 1] with the rule of `count` points starting at
 * built-in point `first` of the 3-node bar. */
static double integrate_power(int first, int count, int k) {
  zunvek_error_handler handler = {report_and_abort, NULL};
  double sum = 0.0;
  for (int p = first; p < first + count; ++p) {
    int shape = EBOPT_SHAPE, face = 0, ncol = 3, ldres = 1, ipt = p;
    double xi[1] = {0.0}, wgt = 0.0, n[3];
    if (ebba3(&shape, &face, &ncol, &ldres, &ipt, xi, &wgt, n, &handler))
      return NAN;
    sum += wgt * pow(xi[0], k);
  }
  return sum;
}

int main(void) {
  int failures = 0;
  printf("ZUNVekElemShared %d.%d.%d\n\n", ZUNVEK_ELEM_VERSION_MAJOR,
         ZUNVEK_ELEM_VERSION_MINOR, ZUNVEK_ELEM_VERSION_PATCH);
  tabulate_bar("ebba2 (2-node bar)", ebba2, 2);
  printf("\n");
  tabulate_bar("ebba3 (3-node bar)", ebba3, 3);

  printf("\nGauss rules of ebba3 on x^k over [-1, 1]\n");
  printf("  %2s %14s %14s %14s %14s\n", "k", "exact", "1 point", "2 points",
         "3 points");
  for (int k = 0; k <= 6; ++k) {
    const double exact = (k % 2) ? 0.0 : 2.0 / (k + 1);
    const double r1 = integrate_power(1, 1, k);
    const double r2 = integrate_power(2, 2, k);
    const double r3 = integrate_power(4, 3, k);
    printf("  %2d %14.10f %14.10f %14.10f %14.10f\n", k, exact, r1, r2, r3);
    /* An n-point Gauss rule is exact up to degree 2n - 1. */
    if (k <= 1 && fabs(r1 - exact) > 1e-14) ++failures;
    if (k <= 3 && fabs(r2 - exact) > 1e-14) ++failures;
    if (k <= 5 && fabs(r3 - exact) > 1e-13) ++failures;
  }
  printf("\n%s\n", failures ? "FAILED: a rule missed its exact degree"
                            : "all rules exact to their degree");
  return failures ? 1 : 0;
}
