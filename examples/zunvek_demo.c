/* zunvek-demo: a small host of the element library. For each element type it
 * tabulates the shape functions at a sample point and checks what any host
 * relies on (they sum to 1, the derivatives sum to 0, each built-in rule
 * integrates the constant to the reference measure), and it integrates
 * polynomials with the bars' Gauss points. Only exported routines are used. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "zunvek_elem.h"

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
  zunvek_element_routine *routine;
  int dim;
  int nodes;
  double sample[3];
  int rule_first; /* one built-in rule: points first .. first+count-1 */
  int rule_count;
  double measure; /* of the reference element */
  double measure_tol; /* the rule's weights are held to this accuracy */
};

static const struct element elements[] = {
    {"ebba2", ebba2, 1, 2, {0.3, 0, 0}, 2, 2, 2.0, 1e-13},
    {"ebba3", ebba3, 1, 3, {0.3, 0, 0}, 4, 3, 2.0, 1e-13},
    {"ebtr3", ebtr3, 2, 3, {0.3, 0.2, 0}, 2, 3, 0.5, 1e-13},
    {"ebtr6", ebtr6, 2, 6, {0.3, 0.2, 0}, 9, 6, 0.5, 1e-13},
    {"ebqu4", ebqu4, 2, 4, {0.3, 0.2, 0}, 2, 4, 4.0, 1e-13},
    {"ebqu8", ebqu8, 2, 8, {0.3, 0.2, 0}, 6, 9, 4.0, 1e-13},
    {"ebqu9", ebqu9, 2, 9, {0.3, 0.2, 0}, 6, 9, 4.0, 1e-13},
    {"ebte4", ebte4, 3, 4, {0.1, 0.2, 0.3}, 2, 4, 1.0 / 6.0, 1e-13},
    {"ebte10", ebte10, 3, 10, {0.1, 0.2, 0.3}, 6, 15, 1.0 / 6.0, 1e-13},
    {"ebwe6", ebwe6, 3, 6, {0.2, 0.3, 0.4}, 4, 6, 1.0, 1e-13},
    {"ebwe15", ebwe15, 3, 15, {0.2, 0.3, 0.4}, 8, 9, 1.0, 1e-13},
    {"ebpy5", ebpy5, 3, 5, {0.1, 0.2, 0.4}, 2, 5, 2.0 / 3.0, 1e-13},
    {"ebpy13", ebpy13, 3, 13, {0.1, 0.2, 0.4}, 2, 27, 2.0 / 3.0, 1e-8},
    {"ebhe8", ebhe8, 3, 8, {0.2, 0.3, 0.4}, 2, 8, 8.0, 1e-13},
    {"ebhe20", ebhe20, 3, 20, {0.2, 0.3, 0.4}, 24, 27, 8.0, 1e-13},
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
  if (fabs(measure - e->measure) > e->measure_tol) ++failures;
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

/* Area of a curved 8-node quadrilateral and volume of the 20-node hexahedron
 * that extrudes it by 1, through ebudnx with the 3 x 3 (x 3) Gauss points'
 * weights: the top edge is the parabola y = 1 + (1 - (x - 1)^2) / 2 over
 * [0, 2], so both measures are exactly 8/3. Returns the failed checks. */
static const double patch_xy[8][2] = {{0, 0}, {2, 0}, {2, 1}, {0, 1},
                                      {1, 0}, {2, 0.5}, {1, 1.5}, {0, 0.5}};

static double mapped_measure(const struct element *e, int first, int count,
                             const double *coor) {
  const int nel = 1, ndim = e->dim, nnode = e->nodes, nfun = e->nodes;
  double measure = 0.0;
  for (int p = first; p < first + count; ++p) {
    double xi[3] = {0, 0, 0}, wgt = 0.0, dnat[3 * 20], dglob[3 * 20];
    double jac[9], det = 0.0;
    if (evaluate(e, EBOPT_DERIV, p, xi, &wgt, dnat, ndim)) return NAN;
    ebudnx(&nel, &ndim, &nnode, &nfun, coor, dnat, dglob, jac, &det);
    measure += wgt * det;
  }
  return measure;
}

static int curved_measures(void) {
  const struct element *quad8 = &elements[5], *hex20 = NULL;
  for (size_t i = 0; i < sizeof elements / sizeof elements[0]; ++i)
    if (elements[i].routine == ebhe20) hex20 = &elements[i];
  double quad_coor[3 * 8], hex_coor[3 * 20], hex_nodes[3 * 20];
  for (int j = 0; j < 8; ++j) {
    quad_coor[3 * j] = patch_xy[j][0];
    quad_coor[3 * j + 1] = patch_xy[j][1];
    quad_coor[3 * j + 2] = 0.0;
  }
  /* Each hexahedron node: the patch mapped at its (xi, eta), z from zeta. */
  double xi[3] = {0, 0, 0}, wgt = 0.0;
  if (evaluate(hex20, EBOPT_NODES, 0, xi, &wgt, hex_nodes, 3)) return 1;
  for (int j = 0; j < 20; ++j) {
    double at[3] = {hex_nodes[3 * j], hex_nodes[3 * j + 1], 0}, n[8];
    if (evaluate(quad8, EBOPT_SHAPE, 0, at, &wgt, n, 1)) return 1;
    double x = 0.0, y = 0.0;
    for (int k = 0; k < 8; ++k) {
      x += n[k] * patch_xy[k][0];
      y += n[k] * patch_xy[k][1];
    }
    hex_coor[3 * j] = x;
    hex_coor[3 * j + 1] = y;
    hex_coor[3 * j + 2] = (hex_nodes[3 * j + 2] + 1.0) / 2.0;
  }
  const double exact = 8.0 / 3.0;
  const double area = mapped_measure(quad8, 6, 9, quad_coor);
  const double volume = mapped_measure(hex20, 24, 27, hex_coor);
  printf("\nCurved patch under y = 1 + (1 - (x - 1)^2) / 2 (exact 8/3)\n");
  printf("  ebqu8  area   %.15f  error %.1e\n", area, fabs(area - exact));
  printf("  ebhe20 volume %.15f  error %.1e\n", volume, fabs(volume - exact));
  return (fabs(area - exact) > 1e-13) + (fabs(volume - exact) > 1e-13);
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

/* Area of a quarter cylinder shell (radius 2, height 1, area pi) meshed with
 * 4 x 4 cells of one surface type, plus one collapsed element whose nodes
 * all lie at one point: ebitno flags it and it adds nothing. */
enum { shell_cells = 4 * 4, shell_max_nel = 2 * shell_cells + 1 };

static double shell_area(const struct element *e, int rule_first, int rule_count,
                         int *flagged) {
  const double radius = 2.0, height = 1.0, angle = acos(-1.0) / 2.0;
  const int per_cell = e->measure < 1.0 ? 2 : 1; /* triangles split each cell */
  const int nel = shell_cells * per_cell + 1, nnode = e->nodes;
  static double coor[shell_max_nel * 3 * 9];
  double nodes_xi[2 * 9], xi[3] = {0, 0, 0}, wgt = 0.0;
  if (evaluate(e, EBOPT_NODES, 0, xi, &wgt, nodes_xi, 2)) return NAN;
  for (int cell = 0; cell < shell_cells; ++cell) {
    for (int half = 0; half < per_cell; ++half) {
      const int el = cell * per_cell + half;
      for (int j = 0; j < nnode; ++j) {
        double s = nodes_xi[2 * j], t = nodes_xi[2 * j + 1];
        if (per_cell == 1) { /* [-1, 1]^2 onto the cell */
          s = (s + 1.0) / 2.0;
          t = (t + 1.0) / 2.0;
        } else if (half == 1) { /* the upper triangle, turned half a turn */
          s = 1.0 - s;
          t = 1.0 - t;
        }
        const double theta = angle * ((cell % 4) + s) / 4.0;
        const double z = height * ((cell / 4) + t) / 4.0;
        coor[el + 0 * nel + j * 3 * nel] = radius * cos(theta);
        coor[el + 1 * nel + j * 3 * nel] = radius * sin(theta);
        coor[el + 2 * nel + j * 3 * nel] = z;
      }
    }
  }
  for (int j = 0; j < nnode; ++j) /* the collapsed element */
    for (int c = 0; c < 3; ++c) coor[(nel - 1) + c * nel + j * 3 * nel] = 0.5;

  static double frame[shell_max_nel * 9];
  int iflag[shell_max_nel] = {0};
  double area = 0.0;
  const int ldder = 2;
  for (int p = rule_first; p < rule_first + rule_count; ++p) {
    double dnat[2 * 9];
    if (evaluate(e, EBOPT_DERIV, p, xi, &wgt, dnat, 2)) return NAN;
    ebitno(&nel, &ldder, &nnode, coor, dnat, iflag, frame);
    for (int el = 0; el < nel; ++el) {
      if (iflag[el]) continue;
      double t1[3], t2[3];
      for (int c = 0; c < 3; ++c) {
        t1[c] = frame[el + c * nel];
        t2[c] = frame[el + c * nel + 3 * nel];
      }
      const double n0 = t1[1] * t2[2] - t1[2] * t2[1];
      const double n1 = t1[2] * t2[0] - t1[0] * t2[2];
      const double n2 = t1[0] * t2[1] - t1[1] * t2[0];
      area += wgt * sqrt(n0 * n0 + n1 * n1 + n2 * n2);
    }
  }
  *flagged = 0;
  for (int el = 0; el < nel; ++el) *flagged += iflag[el];
  return area;
}

static int shell_areas(void) {
  const double exact = acos(-1.0);
  int failures = 0;
  printf("\nQuarter cylinder shell (area pi), 4 x 4 cells and one collapsed "
         "element\n");
  for (size_t i = 0; i < sizeof elements / sizeof elements[0]; ++i) {
    const struct element *e = &elements[i];
    if (e->dim != 2) continue;
    int flagged = -1;
    const double area = shell_area(e, e->rule_first, e->rule_count, &flagged);
    const double error = fabs(area - exact) / exact;
    printf("  %-6s area %.12f  relative error %.2e  flagged %d\n", e->name,
           area, error, flagged);
    if (flagged != 1 || !(error < (e->nodes > 4 ? 1e-4 : 2e-2))) ++failures;
  }
  return failures;
}

/* --help and --version, as every host answers them; the program takes no
 * other argument. Returns the exit status, or -1 to go on. */
static int answer_arguments(int argc, char **argv) {
  if (argc == 1) return -1;
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    printf("zunvek-demo (ZUNVekElemShared) %s\n", ZUNVEK_ELEM_VERSION_STRING);
    return 0;
  }
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    printf("usage: zunvek-demo [--help | --version]\n"
           "Tabulates every element routine at a sample point and checks the sums\n"
           "of its functions and derivatives and its built-in rules; integrates\n"
           "polynomials with the bars' Gauss points, measures curved elements and\n"
           "shells and checks an averaging constraint.\n"
           "Exit status: 0 checks hold, 1 a check fails, 2 bad input.\n");
    return 0;
  }
  fprintf(stderr, "zunvek-demo: unexpected argument '%s' (see --help)\n", argv[1]);
  return 2;
}

int main(int argc, char **argv) {
  int failures = 0;
  const int answered = answer_arguments(argc, argv);
  if (answered >= 0) return answered;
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
  failures += curved_measures();
  failures += shell_areas();
  failures += averaging_constraint();
  printf("\n%s\n", failures ? "FAILED: a check did not hold"
                            : "all checks hold");
  return failures ? 1 : 0;
}
