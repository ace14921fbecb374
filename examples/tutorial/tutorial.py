"""Integrate one element, then a block (docs/tutorial.md, the Python
version): the same steps, numbers and printed lines as tutorial.c.

A 20-node hexahedron, the box [0, 2] x [0, 1] x [0, 1] with the middle node
of its first edge pushed out by d in -y, is integrated with the element's
3 x 3 x 3 Gauss rule: volume, centroid. Then a block of four such elements
(d = 0, 0.25, 0.5, 0.75) goes through the same loop at once: volumes, mass
matrices M(i, j) = rho * integral of N_i N_j, and the matrices
K(i, j) = integral of grad N_i . grad N_j, whose rows sum to 0.

  1. the rule: rule 4 of ebhe20 (table rows 24..50), with the shape
     functions and their natural derivatives at each point;
  2. the elements' node coordinates, coor (elements x 3 x 20);
  3. per point, zunvek.global_derivatives (ebudnx) and zunvek.positions
     (ebux) for the whole block, summed into each element.

Sums run in the order the C and Fortran versions use, so all three print
the same digits. Exit status 0 when the volumes are exact and the rows of
K sum to 0, 1 otherwise.
"""

import sys

import numpy as np

import zunvek

NNODE = 20
TOL = 1e-13


def ordered_sum(values):
    """Left to right, as the C loop adds (NumPy's sum pairs its terms)."""
    total = 0.0
    for v in values:
        total += v
    return total


def read_rule(hex20):
    """Step 1: points, weights, shape functions (points x 20) and natural
    derivatives (points x 3 x 20) of the 27-point Gauss rule."""
    rule = hex20.rule(4)
    return rule, hex20.shape(rule.points), hex20.derivatives(rule.points)


def place_elements(hex20, bulge):
    """Step 2: element e at x offset 2e, its node 9 pushed out by bulge[e]."""
    ref = hex20.nodes()                          # 20 x 3
    coor = np.empty((len(bulge), 3, NNODE))
    for e, d in enumerate(bulge):
        coor[e, 0] = ref[:, 0] + 1 + 2 * e
        coor[e, 1] = (ref[:, 1] + 1) / 2
        coor[e, 2] = (ref[:, 2] + 1) / 2
        coor[e, 1, 8] -= d
    return coor


def integrate(coor, rule, shp, dnat, density):
    """Step 3: the whole block at each point; returns volumes, first
    moments, mass matrices and the matrices K, element index first."""
    nel = coor.shape[0]
    volume = np.zeros(nel)
    moment = np.zeros((nel, 3))
    mass = np.zeros((nel, NNODE, NNODE))
    stiffness = np.zeros((nel, NNODE, NNODE))
    for p, w in enumerate(rule.weights):
        dglob, _, det = zunvek.global_derivatives(coor, dnat[p])
        pos = zunvek.positions(coor, shp[p])
        dv = w * det
        volume += dv
        moment += dv[:, None] * pos
        g = dglob
        dot = (g[:, 0, :, None] * g[:, 0, None, :] + g[:, 1, :, None] * g[:, 1, None, :]
               + g[:, 2, :, None] * g[:, 2, None, :])
        mass += density * dv[:, None, None] * shp[p][None, :, None] * shp[p][None, None, :]
        stiffness += dv[:, None, None] * dot
    return volume, moment, mass, stiffness


def main():
    hex20 = zunvek.element("ebhe20")
    density = 7.85
    bulge = [0.0, 0.25, 0.5, 0.75]
    failed = False

    rule, shp, dnat = read_rule(hex20)
    first, last = rule.rows
    print(f"rule: ebhe20 rows {first}..{last}, {len(rule.weights)} points, "
          f"weights sum {ordered_sum(rule.weights):16.12f}")

    # One element, d = 0.25: volume 2 + d * 2/3 = 13/6.
    volume, moment, _, _ = integrate(place_elements(hex20, bulge[1:2]), rule, shp, dnat,
                                     density)
    print(f"one element: volume {volume[0]:16.12f} (exact {13.0 / 6.0:16.12f})")
    print("             centroid" + "".join(f" {m / volume[0]:16.12f}" for m in moment[0]))
    failed |= not abs(volume[0] - 13.0 / 6.0) <= TOL

    # The block: four elements in one pass.
    volume, moment, mass, stiffness = integrate(place_elements(hex20, bulge), rule, shp,
                                                dnat, density)
    print(f"block of {len(bulge)} elements, density {density:4.2f}")
    rows_ok = True
    for e, d in enumerate(bulge):
        total = ordered_sum(ordered_sum(row) for row in mass[e])
        worst = max(abs(ordered_sum(row)) for row in stiffness[e])
        exact = 2 + d * 2 / 3
        print(f"  element {e + 1}: volume {volume[e]:16.12f}  mass {total:16.12f}")
        failed |= not abs(volume[e] - exact) <= TOL
        failed |= not abs(total - density * exact) <= TOL * density
        rows_ok &= worst <= TOL
    print(f"  rows of K sum to 0 in every element: {'yes' if rows_ok else 'no'}")
    failed |= not rows_ok
    m = mass[0]
    print(f"mass matrix of element 1: M(1,1) {m[0, 0]:16.12f}  M(9,9) {m[8, 8]:16.12f}")
    print(f"  row sums: corner node 1 {ordered_sum(m[0]):16.12f}  "
          f"mid-edge node 9 {ordered_sum(m[8]):16.12f}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
