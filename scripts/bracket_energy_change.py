"""Where the bracket's energy changes between levels of refinement.

On nested meshes the change of the energy f.u from level k to k + 1 is the
energy of u_(k+1) - u_k (the coarse solution is the fine space's Galerkin
projection of the fine one). This script takes the --output files of
consecutive levels of the all-tetrahedral, linear bracket, writes the coarse
field on the fine mesh through the coarse element that holds each fine one,
and sums the energy of the difference per region of the part: a singular
edge shows as a region whose share grows from level to level.

    for k in 1 2 3 4; do zunvek-elasticity examples/elasticity/models/bracket.geo \\
        --problem examples/elasticity/models/bracket-sliding.problem \\
        --set h=8 --set hybrid=0 --refine $k --output level-$k.msh; done
    /usr/bin/python3 scripts/bracket_energy_change.py level-1.msh level-2.msh level-3.msh level-4.msh

Steel (E = 210000, nu = 0.3) as the bracket's problems say.
"""
import sys

import meshio
import numpy as np
from scipy.spatial import cKDTree

YOUNG, POISSON = 210000.0, 0.3


def read(path):
    mesh = meshio.read(path)
    blocks = [b.data for b in mesh.cells if b.type == "tetra"]
    if len(blocks) != len(mesh.cells):
        sys.exit(f"{path}: linear tetrahedra only (the bracket with --set hybrid=0)")
    return mesh.points, mesh.point_data["displacement"], np.vstack(blocks)


def energies(x, u):
    """f.u share (u . K u) of each linear tetrahedron, corners x, displacements u."""
    lam = YOUNG * POISSON / ((1 + POISSON) * (1 - 2 * POISSON))
    mu = YOUNG / (2 * (1 + POISSON))
    jac = np.stack([x[:, 1] - x[:, 0], x[:, 2] - x[:, 0], x[:, 3] - x[:, 0]], 1)
    du = np.stack([u[:, 1] - u[:, 0], u[:, 2] - u[:, 0], u[:, 3] - u[:, 0]], 1)
    grad = np.linalg.solve(jac, du).transpose(0, 2, 1)
    eps = 0.5 * (grad + grad.transpose(0, 2, 1))
    sig = lam * np.trace(eps, axis1=1, axis2=2)[:, None, None] * np.eye(3) + 2 * mu * eps
    return np.einsum("kij,kij->k", sig, eps) * np.abs(np.linalg.det(jac)) / 6


def barycentric(inverse, origin, points):
    l = np.einsum("kij,kj->ki", inverse, points - origin)
    return np.column_stack([1 - l.sum(1), l])


def change(coarse, fine):
    """Per fine tetrahedron: its centroid and the energy of u_fine - u_coarse."""
    pc, uc, cc = coarse
    pf, uf, cf = fine
    inverse = np.linalg.inv(np.stack([pc[cc[:, k]] - pc[cc[:, 0]] for k in (1, 2, 3)], 2))
    centres = pf[cf].mean(1)
    # The parent: of the nearest coarse tetrahedra, the one that holds the
    # centroid best (refinement moves boundary nodes onto curved faces).
    _, near = cKDTree(pc[cc].mean(1)).query(centres, k=16)
    parent, best = np.zeros(len(cf), int), np.full(len(cf), -np.inf)
    for j in range(near.shape[1]):
        q = near[:, j]
        worst = barycentric(inverse[q], pc[cc[q, 0]], centres).min(1)
        better = worst > best
        best[better], parent[better] = worst[better], q[better]
    coarse_u = np.stack([np.einsum("kb,kbc->kc", barycentric(inverse[parent], pc[cc[parent, 0]], pf[cf[:, a]]),
                                   uc[cc[parent]]) for a in range(4)], 1)
    return centres, energies(pf[cf], uf[cf] - coarse_u)


def regions(x):
    """Disjoint regions of the bracket (bracket.geo's dimensions), first match wins."""
    X, Y, Z = x[:, 0], x[:, 1], x[:, 2]
    base_r = np.minimum(np.hypot(X - 60, Y - 10), np.hypot(X - 60, Y - 30))
    bolt_r = np.hypot(Y - 20, Z - 45)
    tests = [
        ("base holes' rims, 1 mm", np.minimum(np.hypot(base_r - 4, Z), np.hypot(base_r - 4, Z - 8)) < 1),
        ("base holes, 3 mm", base_r < 7),
        ("bolt hole's rims, 1 mm", (X < 8.01) & (np.minimum(np.hypot(bolt_r - 5, X), np.hypot(bolt_r - 5, X - 8)) < 1)),
        ("bolt hole, 3 mm", (X < 8.01) & (bolt_r < 8)),
        ("fillet, 3 mm", (X < 14) & (Z < 14) & (np.hypot(X - 14, Z - 14) < 9)),
        ("corner, rest", (X < 14) & (Z < 14)),
        ("upright plate", X < 8.01),
        ("base plate", np.ones(len(X), bool)),
    ]
    taken, out = np.zeros(len(X), bool), []
    for name, mask in tests:
        out.append((name, mask & ~taken))
        taken |= mask
    return out


def main(paths):
    levels = [read(p) for p in paths]
    steps = [change(a, b) for a, b in zip(levels, levels[1:])]
    head = "".join(f"  dE {k + 1}-{k + 2}  share" for k in range(len(steps)))
    print(f"{'region':24s}{head}  local orders")
    named = [regions(x) for x, _ in steps]
    for r, (name, _) in enumerate(named[0]):
        parts = [e[named[k][r][1]].sum() for k, (_, e) in enumerate(steps)]
        shares = "".join(f" {p:9.3e} {p / e.sum():6.3f}" for p, (_, e) in zip(parts, steps))
        orders = " ".join(f"{0.5 * np.log2(a / b):5.2f}" for a, b in zip(parts, parts[1:]))
        print(f"{name:24s}{shares}  {orders}")
    totals = [e.sum() for _, e in steps]
    print(f"{'all':24s}" + "".join(f" {t:9.3e} {1:6.3f}" for t in totals) + "  " +
          " ".join(f"{0.5 * np.log2(a / b):5.2f}" for a, b in zip(totals, totals[1:])))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1:])
