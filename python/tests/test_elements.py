"""The element objects: values the C suites state, shapes of the returned
arrays, faces and edges, and errors raised instead of printed."""

import os
import re

import numpy as np
import pytest

import zunvek
from zunvek.elements import FACE_ROUTINES, EDGE_ROUTINES

ALL = zunvek.NAMES
rng = np.random.default_rng(19)


def inside(e, n):
    """n random points inside the element's reference cell."""
    x = rng.uniform(0.05, 0.3, size=(n, e.dim))
    if e.cell in ("interval", "quadrilateral", "hexahedron"):
        return x * rng.choice([-1, 1], size=x.shape) * 2.5
    if e.cell == "wedge":
        x[:, 2] = rng.uniform(-0.9, 0.9, n)
    if e.cell == "pyramid":
        x[:, :2] -= 0.15
    return x


@pytest.mark.parametrize("name", ALL)
def test_nodes_interpolate_and_functions_sum_to_one(name):
    e = zunvek.element(name)
    nodes = e.nodes()
    assert nodes.shape == (e.nnodes, e.dim)
    np.testing.assert_allclose(e.shape(nodes), np.eye(e.nnodes), atol=1e-14)
    x = inside(e, 5)
    np.testing.assert_allclose(e.shape(x).sum(axis=1), 1.0, atol=1e-14)
    np.testing.assert_allclose(e.derivatives(x).sum(axis=2), 0.0, atol=1e-13)


@pytest.mark.parametrize("name", ALL)
def test_derivatives_are_the_slopes_of_the_values(name):
    # rows are natural coordinates, columns functions: a transposed layout
    # fails here
    e = zunvek.element(name)
    x = inside(e, 3)
    d = e.derivatives(x)
    assert d.shape == (3, e.dim, e.nnodes)
    h = 1e-6
    for k in range(e.dim):
        step = np.zeros(e.dim)
        step[k] = h
        slope = (e.shape(x + step) - e.shape(x - step)) / (2 * h)
        np.testing.assert_allclose(d[:, k, :], slope, atol=1e-8)


def test_single_point_and_array_shapes():
    e = zunvek.element("ebhe20")
    assert e.shape([0.1, 0.2, 0.3]).shape == (20,)
    assert e.derivatives([0.1, 0.2, 0.3]).shape == (3, 20)
    assert e.shape(np.zeros((4, 3))).shape == (4, 20)
    bar = zunvek.element("ebba3")
    assert bar.shape(0.5).shape == (3,)
    assert bar.shape([0.1, 0.2, 0.5]).shape == (3, 3)
    assert bar.derivatives([0.1, 0.5]).shape == (2, 1, 3)
    with pytest.raises(ValueError):
        e.shape([0.1, 0.2])


def test_stated_values():
    tr6 = zunvek.element("ebtr6")
    xi, eta = 0.2, 0.3
    L = (1 - xi) - eta
    np.testing.assert_array_equal(
        tr6.shape([xi, eta]),
        [0 - (1 - L * 2) * L, 0 - (1 - xi * 2) * xi, 0 - (1 - eta * 2) * eta,
         xi * L * 4, xi * 4 * eta, L * 4 * eta])
    np.testing.assert_array_equal(zunvek.element("ebqu9").nodes()[[1, 8]],
                                  [[0, -1], [0, 0]])
    np.testing.assert_array_equal(zunvek.element("ebhe20").nodes()[[8, 12, 16]],
                                  [[0, -1, -1], [-1, -1, 0], [0, -1, 1]])
    np.testing.assert_array_equal(zunvek.element("ebpy5").nodes()[[0, 4]],
                                  [[1, 0, 0], [0, 0, 1]])
    # the pyramid's apex values, kept as callers rely on them
    np.testing.assert_array_equal(zunvek.element("ebpy5").shape([0.3, 0, 1]),
                                  [0, 0, 0, 0, 1])


def test_rules_as_the_tables_state_them():
    bar = zunvek.element("ebba3").rule(3)
    assert bar.rows == (4, 6)
    np.testing.assert_array_equal(np.sort(bar.points[:, 0]),
                                  [-0.774596669241483, 0, 0.774596669241483])
    np.testing.assert_array_equal(np.sort(bar.weights),
                                  [0.555555555555556, 0.555555555555556,
                                   0.888888888888889])
    assert -0.28125 in zunvek.element("ebtr6").rule(3).weights
    hex20 = zunvek.element("ebhe20")
    x, w = hex20.point(10)
    np.testing.assert_array_equal(x, [0.7958224257542215, 0, 0])
    assert w == 0.8864265927977839
    np.testing.assert_array_equal(hex20.point(37)[0], [0, 0, 0])
    with pytest.raises(ValueError):  # ebtr3 would ignore row 11 silently
        zunvek.element("ebtr3").point(11)
    for name in ALL:
        e = zunvek.element(name)
        measure = zunvek.quadrature.measure(e.cell)
        for rule in e.rules():
            total = rule.weights.sum()
            assert total == 0 or abs(total - measure) < 1e-8, (name, rule.rows)


@pytest.mark.parametrize("name,ncol,count", [("ebqu4", 5, 5), ("ebqu4", 8, 8),
                                             ("ebwe6", 10, 10), ("ebhe8", 11, 11)])
def test_extra_functions(name, ncol, count):
    e = zunvek.element(name)
    x = inside(e, 2)
    v = e.shape(x, ncol=ncol)
    assert v.shape == (2, count)
    np.testing.assert_array_equal(v[:, : e.nnodes], e.shape(x))
    if (name, ncol) == ("ebqu4", 5):
        np.testing.assert_array_equal(v[:, 4], (1 - x[:, 0] * x[:, 0]) *
                                      (1 - x[:, 1] * x[:, 1]))
    assert e.derivatives(x, ncol=ncol).shape == (2, e.dim, count)
    with pytest.raises(ValueError):
        e.shape(x, ncol=e.nnodes + 5)


def test_lower_order_and_gauss_point_interpolation():
    x = [0.2, 0.3]
    np.testing.assert_array_equal(zunvek.element("ebtr6").lower_order(x),
                                  zunvek.element("ebtr3").shape(x))
    y = [0.2, -0.4, 0.7]
    np.testing.assert_array_equal(zunvek.element("ebhe20").lower_order(y),
                                  zunvek.element("ebhe8").shape(y))
    with pytest.raises(zunvek.ZunvekError):
        zunvek.element("ebba2").lower_order(0.0)
    for name, rows in (("ebhe20", range(2, 10)), ("ebwe15", range(2, 8))):
        e = zunvek.element(name)
        gauss = np.array([e.point(k)[0] for k in rows])
        np.testing.assert_allclose(e.extrapolation(gauss), np.eye(len(gauss)),
                                   atol=1e-12)


@pytest.mark.parametrize("name", [n for n in ALL if zunvek.element(n).dim > 1])
def test_faces_and_edges_scatter_their_routines_values(name):
    e = zunvek.element(name)
    sides = e.faces() + e.edges()
    if e.dim == 3:
        assert [f.nodes for f in e.faces()] == e.face_table()
    for side in sides:
        lower = zunvek.element(side.routine)
        x = inside(lower, 3)
        columns = [n - 1 for n in side.nodes]
        values = side.shape(x)
        np.testing.assert_array_equal(values[:, columns], lower.shape(x))
        rest = np.delete(values, columns, axis=1)
        assert not rest.any()
        np.testing.assert_array_equal(side.derivatives(x)[:, :, columns],
                                      lower.derivatives(x))


def test_face_tables_and_side_routines():
    assert zunvek.element("ebte4").face_table() == [(1, 3, 2), (1, 2, 4), (2, 3, 4),
                                                    (3, 1, 4)]
    we15 = zunvek.element("ebwe15")
    assert [f.routine for f in we15.faces()] == ["ebtr6", "ebqu8", "ebqu8", "ebqu8",
                                                 "ebtr6"]
    assert zunvek.element("ebqu9").edge(2).nodes == (3, 5, 4)
    assert zunvek.element("ebhe20").edge(12).nodes == (8, 5, 20)
    assert set(FACE_ROUTINES.values()) | set(EDGE_ROUTINES.values()) <= set(ALL)
    with pytest.raises(ValueError):
        zunvek.element("ebhe8").face(7)
    assert not zunvek.element("ebhe20").flags().any()


ERRORS = [
    # routine, option, iface, point, message (None: status 1 unreported), value
    ("ebhe20", 9, 0, 0, "INVALID NUMBER OF OPTION", 9),
    ("ebhe8", 8, 0, 0, "INVALID OPTION NUMBER", 8),
    ("ebtr3", 4, 0, 0, "INVALID OPTION VALUE", 4),
    ("ebba2", 1, 0, 4, "INVALID NUMBER OF POINT", 4),
    ("ebte4", 1, 7, 0, "INVALID NUMBER OF FACE OR EDGE", 7),
    ("ebhe8", 1, -13, 0, "INVALID NUMBER OF FACE OR EDGE", -13),
    ("ebhe20", 1, 0, 51, None, None),
    ("ebwe15", 1, 0, 35, None, None),
]


@pytest.mark.parametrize("routine,option,iface,point,message,value", ERRORS)
def test_errors_raise_with_the_librarys_message(capfd, routine, option, iface, point,
                                                message, value):
    with pytest.raises(zunvek.ZunvekError) as caught:
        zunvek.call(routine, option, iface, 20, 3, point, (0.1, 0.1, 0.1))
    assert caught.value.routine == routine
    assert caught.value.message == message
    assert caught.value.value == value
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def test_a_handler_may_correct_the_value_and_go_on():
    seen = []

    def first_point(message, value):
        seen.append((message, value))
        return 1

    _, ipt, xi, wgt = zunvek.call("ebba2", 1, 0, 2, 1, 7, (0.5,), on_error=first_point)
    assert seen == [("INVALID NUMBER OF POINT", 7)]
    assert (ipt, xi[0], wgt) == (1, 0.0, 2.0)


def test_table_agrees_with_the_catalogue_of_the_c_suites():
    """The package's table and the element catalogue the C++ tests, fuzz
    targets, benchmarks and hosts read list the same routines in the same
    order, with the same dimension, nodes, faces, edges and point count."""
    source = os.environ.get("ZUNVEK_SOURCE_DIR")
    if not source:
        pytest.skip("ZUNVEK_SOURCE_DIR not set (run through ctest)")
    with open(os.path.join(source, "catalogue", "element_catalogue.hpp")) as f:
        rows = re.findall(r'\{"(eb\w+)", \1, (\d+), (\d+), eb\w+, (\d+), (\d+), (\d+), \{',
                          f.read())
    assert [r[0] for r in rows] == list(zunvek.NAMES)
    for name, dim, nodes, faces, edges, points in rows:
        info = zunvek.elements.TABLE[name]
        assert (info.dim, info.nodes, info.faces, info.edges, info.rules[-1][1]) == \
            (int(dim), int(nodes), int(faces), int(edges), int(points)), name
