/* Integrate one element, then a block (docs/tutorial.md, the C version).
 *
 * A 20-node hexahedron, the box [0, 2] x [0, 1] x [0, 1] with the middle
 * node of its first edge pushed out by d in -y, is integrated with the
 * element's 3 x 3 x 3 Gauss rule: volume, centroid. Then a block of four
 * such elements (d = 0, 0.25, 0.5, 0.75) goes through the same loop at
 * once: volumes, mass matrices M(i, j) = rho * integral of N_i N_j, and the
 * matrices K(i, j) = integral of grad N_i . grad N_j, whose rows sum to 0.
 *
 *   1. the rule: table rows 24..50 of ebhe20, with the shape functions and
 *      their natural derivatives at each point (options 1 and 2);
 *   2. the elements' node coordinates, coor(nel, 3, 20);
 *   3. per point, ebudnx (global derivatives, determinants) and ebux (the
 *      point's position) for the whole block, summed into each element.
 *
 * Exit status 0 when the volumes are exact and the rows of K sum to 0,
 * 1 otherwise, 3 when a routine fails. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "zunvek_elem.h"

enum { NNODE = 20, NDIM = 3, NPOINT = 27, FIRST_ROW = 24, MAXEL = 4 };

/* The rule: points' weights, shape functions and natural derivatives. */
struct rule {
  double weight[NPOINT];
  double shp[NPOINT][NNODE];        /* shp[p][k] = N_k */
  double dnat[NPOINT][NNODE][NDIM]; /* dnat(i, k) at offset i + 3k */
};

/* What the loop sums, per element. */
struct integrals {
  double volume[MAXEL];
  double moment[MAXEL][3]; /* integral of x, y, z */
  double mass[MAXEL][NNODE][NNODE];
  double stiffness[MAXEL][NNODE][NNODE];
};

/* Step 1: one call per option and table row. An element routine given a
 * row number (ipt) overwrites xi and wgt with that row's point. */
static int read_rule(struct rule *rule) {
  for (int p = 0; p < NPOINT; ++p) {
    int shape = EBOPT_SHAPE, deriv = EBOPT_DERIV, face = 0, ncol = NNODE;
    int one = 1, three = NDIM, row = FIRST_ROW + p;
    double xi[3] = {0, 0, 0};
    if (ebhe20(&shape, &face, &ncol, &one, &row, xi, &rule->weight[p],
               rule->shp[p], NULL) != ZUNVEK_DONE ||
        ebhe20(&deriv, &face, &ncol, &three, &row, xi, &rule->weight[p],
               &rule->dnat[p][0][0], NULL) != ZUNVEK_DONE)
      return 1;
  }
  return 0;
}

/* Step 2: element e of nel, at x offset 2e, its node 9 pushed out by
 * bulge[e]. coor(e, c, k) is at offset e + nel*(c + 3k). */
static int place_elements(int nel, const double *bulge, double *coor) {
  int nodes = EBOPT_NODES, face = 0, ncol = NNODE, three = 3, row = 0;
  double xi[3] = {0, 0, 0}, wgt = 0, ref[NNODE][3];
  if (ebhe20(&nodes, &face, &ncol, &three, &row, xi, &wgt, &ref[0][0], NULL) !=
      ZUNVEK_DONE)
    return 1;
  for (int e = 0; e < nel; ++e)
    for (int k = 0; k < NNODE; ++k) {
      double x[3] = {ref[k][0] + 1 + 2 * e, (ref[k][1] + 1) / 2,
                     (ref[k][2] + 1) / 2};
      if (k == 8) x[1] -= bulge[e];
      for (int c = 0; c < 3; ++c) coor[e + nel * (c + 3 * k)] = x[c];
    }
  return 0;
}

/* Step 3: the whole block at each point, the element index innermost. */
static void integrate(int nel, const double *coor, const struct rule *rule,
                      double density, struct integrals *out) {
  int ndim = NDIM, nnode = NNODE, block = nel;
  double dglob[MAXEL * NDIM * NNODE], jac[MAXEL * NDIM * NDIM], det[MAXEL];
  double pos[MAXEL * 3];
  *out = (struct integrals){0};
  for (int p = 0; p < NPOINT; ++p) {
    ebudnx(&block, &ndim, &nnode, &nnode, coor, &rule->dnat[p][0][0], dglob,
           jac, det);
    ebux(&block, &nnode, coor, rule->shp[p], pos);
    for (int e = 0; e < nel; ++e) {
      double dv = rule->weight[p] * det[e];
      out->volume[e] += dv;
      for (int c = 0; c < 3; ++c) out->moment[e][c] += dv * pos[e + nel * c];
      for (int i = 0; i < NNODE; ++i)
        for (int j = 0; j < NNODE; ++j) {
          const double *gi = &dglob[e + nel * NDIM * i];
          const double *gj = &dglob[e + nel * NDIM * j];
          double dot = gi[0] * gj[0] + gi[nel] * gj[nel] +
                       gi[2 * nel] * gj[2 * nel];
          out->mass[e][i][j] += density * dv * rule->shp[p][i] * rule->shp[p][j];
          out->stiffness[e][i][j] += dv * dot;
        }
    }
  }
}

static double row_sum(const double m[NNODE][NNODE], int i) {
  double s = 0;
  for (int j = 0; j < NNODE; ++j) s += m[i][j];
  return s;
}

int main(void) {
  static struct rule rule;
  static struct integrals one, block;
  const double density = 7.85, tol = 1e-13;
  const double bulge[MAXEL] = {0, 0.25, 0.5, 0.75};
  double coor1[1 * 3 * NNODE], coor4[MAXEL * 3 * NNODE], weights = 0;
  int failed = 0, rows_ok = 1;

  if (read_rule(&rule) || place_elements(1, &bulge[1], coor1) ||
      place_elements(MAXEL, bulge, coor4)) {
    fprintf(stderr, "tutorial: an element routine failed\n");
    return 3;
  }
  for (int p = 0; p < NPOINT; ++p) weights += rule.weight[p];
  printf("rule: ebhe20 rows %d..%d, %d points, weights sum %16.12f\n",
         FIRST_ROW, FIRST_ROW + NPOINT - 1, NPOINT, weights);

  /* One element, d = 0.25: volume 2 + d * 2/3 = 13/6. */
  integrate(1, coor1, &rule, density, &one);
  printf("one element: volume %16.12f (exact %16.12f)\n", one.volume[0],
         13.0 / 6.0);
  printf("             centroid %16.12f %16.12f %16.12f\n",
         one.moment[0][0] / one.volume[0], one.moment[0][1] / one.volume[0],
         one.moment[0][2] / one.volume[0]);
  failed |= !(fabs(one.volume[0] - 13.0 / 6.0) <= tol);

  /* The block: four elements in one pass. */
  integrate(MAXEL, coor4, &rule, density, &block);
  printf("block of %d elements, density %4.2f\n", MAXEL, density);
  for (int e = 0; e < MAXEL; ++e) {
    double total = 0, worst = 0;
    for (int i = 0; i < NNODE; ++i) {
      total += row_sum(block.mass[e], i);
      worst = fmax(worst, fabs(row_sum(block.stiffness[e], i)));
    }
    double exact = 2 + bulge[e] * 2 / 3;
    printf("  element %d: volume %16.12f  mass %16.12f\n", e + 1,
           block.volume[e], total);
    failed |= !(fabs(block.volume[e] - exact) <= tol);
    failed |= !(fabs(total - density * exact) <= tol * density);
    rows_ok &= worst <= tol;
  }
  printf("  rows of K sum to 0 in every element: %s\n", rows_ok ? "yes" : "no");
  failed |= !rows_ok;
  printf("mass matrix of element 1: M(1,1) %16.12f  M(9,9) %16.12f\n",
         block.mass[0][0][0], block.mass[0][8][8]);
  printf("  row sums: corner node 1 %16.12f  mid-edge node 9 %16.12f\n",
         row_sum(block.mass[0], 0), row_sum(block.mass[0], 8));
  return failed ? 1 : 0;
}
