"""Cross-check with basix: the same spaces tabulated at random points.

Where basix's degrees of freedom are point values at the library's nodes
(its equispaced Lagrange elements), the functions agree one by one after
the node reordering stated in zunvek.node_orders. Where they are not
(serendipity elements, whose edge dofs are moments) or where basix has a
larger space only, each of the library's functions must be reproduced by a
least-squares fit in basix's basis."""

import numpy as np
import pytest

import zunvek
from zunvek.node_orders import BASIX, BASIX_CELLS, to_basix

basix = pytest.importorskip("basix")

rng = np.random.default_rng(5)
TOLERANCE = 1e-13


def random_points(e, n=40):
    """Random points of the library's reference cell."""
    d = e.dim
    points = []
    while len(points) < n:
        x = rng.uniform(-1, 1, d)
        if e.cell in ("triangle", "tetrahedron"):
            x = np.abs(x)
            if x.sum() > 1:
                continue
        if e.cell == "wedge":
            x[:2] = np.abs(x[:2])
            if x[0] + x[1] > 1:
                continue
        points.append(x)
    return np.array(points)


def basix_element(e):
    family, degree, _ = BASIX[e.name]
    cell = getattr(basix.CellType, BASIX_CELLS[e.cell])
    if family == "serendipity":
        return basix.create_element(basix.ElementFamily.serendipity, cell, degree,
                                    basix.LagrangeVariant.legendre,
                                    basix.DPCVariant.legendre)
    return basix.create_element(basix.ElementFamily.P, cell, degree,
                                basix.LagrangeVariant.equispaced)


POINTWISE = [n for n, (f, _, order) in BASIX.items() if f and order is not None]
SPACES = [n for n, (f, _, order) in BASIX.items() if f and order is None]


def test_every_type_basix_has_is_compared():
    assert sorted(POINTWISE + SPACES) == sorted(
        n for n in zunvek.NAMES if not n.startswith("ebpy"))


@pytest.mark.parametrize("name", POINTWISE)
def test_lagrange_functions_agree_after_reordering(name):
    e = zunvek.element(name)
    b = basix_element(e)
    order = list(BASIX[name][2])
    np.testing.assert_allclose(b.points[order], to_basix(e.cell, e.nodes()),
                               atol=1e-15)
    x = random_points(e)
    theirs = b.tabulate(0, to_basix(e.cell, x))[0, :, :, 0]
    np.testing.assert_allclose(e.shape(x), theirs[:, order], rtol=0,
                               atol=TOLERANCE)


@pytest.mark.parametrize("name", SPACES)
def test_spaces_reproduced_by_least_squares(name):
    e = zunvek.element(name)
    b = basix_element(e)
    x = random_points(e, 3 * b.dim)
    basis = b.tabulate(0, to_basix(e.cell, x))[0, :, :, 0]
    ours = e.shape(x)
    coefficients, *_ = np.linalg.lstsq(basis, ours, rcond=None)
    residual = np.abs(basis @ coefficients - ours).max()
    assert residual < TOLERANCE, residual
    if b.dim == e.nnodes:  # the same space, not only a subspace
        assert np.linalg.matrix_rank(coefficients, tol=1e-10) == e.nnodes


def test_a_planted_fault_is_seen():
    # the comparison is not blind: the quadratic bar with two nodes swapped
    e = zunvek.element("ebba3")
    b = basix_element(e)
    x = random_points(e)
    theirs = b.tabulate(0, to_basix(e.cell, x))[0, :, :, 0]
    assert np.abs(e.shape(x) - theirs[:, [0, 2, 1]]).max() > 0.1
