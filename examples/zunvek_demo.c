/* zunvek-demo: a small host of the element library. For each element type it
 * tabulates the shape functions at a sample point and checks what any host
 * relies on (they sum to 1, the derivatives sum to 0, each built-in rule
 * integrates the constant to the reference measure), and it integrates
 * polynomials with the bars' Gauss points. Only exported routines are used. */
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

struct element {
  const char *name;
  element_routine routine;
  int dim;
  int nodes;
  double sample[3];
  int rule_first; /* one built-in rule: points first .. first+count-1 */
  int rule_count;
  double measure; /* of the reference element */
};

static const struct element elements[] = {
    {"ebba2", ebba2, 1, 2, {0.3, 0, 0}, 2, 2, 2.0},
    {"ebba3", ebba3, 1, 3, {0.3, 0, 0}, 4, 3, 2.0},
    {"ebtr3", ebtr3, 2, 3, {0.3, 0.2, 0}, 2, 3, 0.5},
    {"ebtr6", ebtr6, 2, 6, {0.3, 0.2, 0}, 9, 6, 0.5},
    {"ebqu4", ebqu4, 2, 4, {0.3, 0.2, 0}, 2, 4, 4.0},
    {"ebqu8", ebqu8, 2, 8, {0.3, 0.2, 0}, 6, 9, 4.0},
    {"ebqu9", ebqu9, 2, 9, {0.3, 0.2, 0}, 6, 9, 4.0},
    {"ebte4", ebte4, 3, 4, {0.1, 0.2, 0.3}, 2, 4, 1.0 / 6.0},
    {"ebte10", ebte10, 3, 10, {0.1, 0.2, 0.3}, 6, 15, 1.0 / 6.0},
    {"ebwe6", ebwe6, 3, 6, {0.2, 0.3, 0.4}, 4, 6, 1.0},
    {"ebwe15", ebwe15, 3, 15, {0.2, 0.3, 0.4}, 8, 9, 1.0},
    {"ebhe8", ebhe8, 3, 8, {0.2, 0.3, 0.4}, 2, 8, 8.0},
    {"ebhe20", ebhe20, 3, 20, {0.2, 0.3, 0.4}, 24, 27, 8.0},
};

/* One evaluation; returns the status. */
static int evaluate(const struct element *e, int option, int point, double *xi,
                    double *wgt, double *res, int ldres) {
  zunvek_error_handler handler = {report_and_abort, NULL};
  int face = 0, ncol = e->nodes, ipt = point;
  return e->routine(&option, &face, &ncol, &ldres, &ipt, xi, wgt, res,
                    &handler);
}

/* Prints one element's row; returns the number of failed checks. */
static int tabulate(const struct element *e) {
  double xi[3] = {e->sample[0], e->sample[1], e->sample[2]};
  double wgt = 0.0, shp[27], dnat[3 * 27];
  if (evaluate(e, EBOPT_SHAPE, 0, xi, &wgt, shp, 1) ||
      evaluate(e, EBOPT_DERIV, 0, xi, &wgt, dnat, e->dim))
    return 1;
  double sum = 0.0;
  for (int j = 0; j < e->nodes; ++j) sum += shp[j];
  double drow = 0.0;
  for (int k = 0; k < e->dim; ++k) {
    double row = 0.0;
    for (int j = 0; j < e->nodes; ++j) row += dnat[k + j * e->dim];
    if (fabs(row) > drow) drow = fabs(row);
  }
  double measure = 0.0;
  for (int p = e->rule_first; p < e->rule_first + e->rule_count; ++p) {
    double pxi[3] = {0, 0, 0}, pw = 0.0, pshp[27];
    if (evaluate(e, EBOPT_SHAPE, p, pxi, &pw, pshp, 1)) return 1;
    measure += pw;
  }
  printf("  %-6s %2dD %2d nodes  N1..N3 at sample %9.5f %9.5f %9.5f  "
         "sum N %.15f  max|row sum dN| %.1e  rule of %2d: %.15f\n",
         e->name, e->dim, e->nodes, shp[0], shp[1], e->nodes > 2 ? shp[2] : 0.0,
         sum, drow, e->rule_count, measure);
  int failures = 0;
  if (fabs(sum - 1.0) > 1e-14) ++failures;
  if (drow > 1e-13) ++failures;
  if (fabs(measure - e->measure) > 1e-13) ++failures;
  return failures;
}

/* Integrates x^k over [-1, 1] with the rule of `count` points starting at
 * built-in point `first` of the 3-node bar. */
static double integrate_power(int first, int count, int k) {
  double sum = 0.0;
  for (int p = first; p < first + count; ++p) {
    double xi[1] = {0.0}, wgt = 0.0, n[3];
    if (evaluate(&elements[1], EBOPT_SHAPE, p, xi, &wgt, n, 1)) return NAN;
    sum += wgt * pow(xi[0], k);
  }
  return sum;
}

/* The averaging constraint of a reference point above four points in a
 * cross: prints the coefficient matrix and checks that a rigid motion of
 * the whole set satisfies the six equations. Returns the failed checks. */
static int averaging_constraint(void) {
  enum { npt = 5, ncols = 3 * (npt - 1) };
  const double xpt[3 * npt] = {0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0};
  const int points = npt;
  double cout[6 * ncols];
  if (ebcstd(&points, xpt, cout) != ZUNVEK_DONE) {
    printf("ebcstd failed\n");
    return 1;
  }
  static const char *motion[6] = {"ux1", "uy1", "uz1", "rx1", "ry1", "rz1"};
  printf("\nAveraging constraint: reference point (0, 0, 1), averaged points "
         "(+-1, 0, 0), (0, +-1, 0)\n     ");
  for (int k = 2; k <= npt; ++k) printf("    ux%d    uy%d    uz%d", k, k, k);
  printf("\n");
  for (int r = 0; r < 6; ++r) {
    printf("  %s", motion[r]);
    for (int c = 0; c < ncols; ++c) printf(" %6.3f", cout[r + 6 * c] + 0.0);
    printf("\n");
  }
  /* A rigid motion (u, theta) moves a point at x by u + theta x x and turns
   * it by theta: the equations motion(1) + cout * u(2..npt) = 0 hold. */
  const double u[3] = {0.1, -0.2, 0.3}, theta[3] = {0.01, 0.02, -0.03};
  double worst = 0.0;
  for (int r = 0; r < 6; ++r) {
    const double *x1 = xpt;
    double lhs = r < 3 ? u[r] + (theta[(r + 1) % 3] * x1[(r + 2) % 3] -
                                 theta[(r + 2) % 3] * x1[(r + 1) % 3])
                       : theta[r - 3];
    for (int k = 1; k < npt; ++k) {
      const double *x = xpt + 3 * k;
      for (int c = 0; c < 3; ++c) {
        const double t = u[c] + (theta[(c + 1) % 3] * x[(c + 2) % 3] -
                                 theta[(c + 2) % 3] * x[(c + 1) % 3]);
        lhs += cout[r + 6 * (3 * (k - 1) + c)] * t;
      }
    }
    if (fabs(lhs) > worst) worst = fabs(lhs);
  }
  printf("  rigid motion u = (0.1, -0.2, 0.3), theta = (0.01, 0.02, -0.03): "
         "largest residual %.1e\n", worst);
  return worst > 1e-12 ? 1 : 0;
}

int main(void) {
  int failures = 0;
  printf("ZUNVekElemShared %d.%d.%d\n\n", ZUNVEK_ELEM_VERSION_MAJOR,
         ZUNVEK_ELEM_VERSION_MINOR, ZUNVEK_ELEM_VERSION_PATCH);
  printf("Element routines\n");
  for (size_t i = 0; i < sizeof elements / sizeof elements[0]; ++i)
    failures += tabulate(&elements[i]);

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
  failures += averaging_constraint();
  printf("\n%s\n", failures ? "FAILED: a check did not hold"
                            : "all checks hold");
  return failures ? 1 : 0;
}
