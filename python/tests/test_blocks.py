"""Block routines through the package: the layout (element index first in,
the library's element-fastest layout inside), degenerate outcomes as
arrays, and the averaging constraint on a rigid motion."""

import numpy as np
import pytest

import zunvek

rng = np.random.default_rng(7)


def affine_block(e, nel):
    """nel affine images x = A xi + b of the reference element: returns
    coor (nel x 3 x nodes), A (nel x 3 x dim) and b (nel x 3)."""
    A = rng.uniform(-0.3, 0.3, size=(nel, 3, e.dim))
    A[:, : e.dim, :] += np.eye(e.dim)
    b = rng.uniform(-1, 1, size=(nel, 3))
    coor = np.einsum("ecd,nd->ecn", A, e.nodes()) + b[:, :, None]
    return coor, A, b


@pytest.mark.parametrize("name", ["ebhe20", "ebte10", "ebwe6", "ebqu8", "ebtr6"])
def test_affine_blocks(name):
    e = zunvek.element(name)
    coor, A, b = affine_block(e, 5)
    x = e.nodes()[0] * 0.4
    dnat = e.derivatives(x)
    Ad = A[:, : e.dim, :]  # the in-space block for the 2D elements
    jac = zunvek.jacobians(coor, dnat)
    np.testing.assert_allclose(jac, Ad.transpose(0, 2, 1), atol=1e-13)
    inv, det = zunvek.inverse_jacobians(coor, dnat)
    np.testing.assert_allclose(det, np.linalg.det(Ad), rtol=1e-13)
    np.testing.assert_allclose(inv, np.linalg.inv(Ad.transpose(0, 2, 1)), atol=1e-12)
    dglob, inv2, det2 = zunvek.global_derivatives(coor, dnat)
    np.testing.assert_array_equal(inv2, inv)
    np.testing.assert_array_equal(det2, det)
    np.testing.assert_allclose(dglob, np.einsum("eij,jk->eik", inv, dnat), atol=1e-12)
    # the derivatives reproduce the coordinates: sum_k dN_k/dx_i x_j(k) = delta
    np.testing.assert_allclose(
        np.einsum("eik,ejk->eij", dglob, coor[:, : e.dim, :]),
        np.broadcast_to(np.eye(e.dim), (5, e.dim, e.dim)), atol=1e-12)
    pos = zunvek.positions(coor, e.shape(x))
    np.testing.assert_allclose(pos, np.einsum("ecd,d->ec", A, x) + b, atol=1e-13)


def test_a_block_gives_the_bits_of_its_elements_one_at_a_time():
    e = zunvek.element("ebhe8")
    coor, _, _ = affine_block(e, 7)
    coor += rng.uniform(-0.05, 0.05, size=coor.shape)
    dnat = e.derivatives([0.3, -0.2, 0.1])
    dglob, inv, det = zunvek.global_derivatives(coor, dnat)
    for k in range(7):
        one = zunvek.global_derivatives(coor[k], dnat)
        np.testing.assert_array_equal(one[0][0], dglob[k])
        np.testing.assert_array_equal(one[1][0], inv[k])
        assert one[2][0] == det[k]


def test_singular_elements_are_outcomes():
    e = zunvek.element("ebqu4")
    coor, _, _ = affine_block(e, 3)
    coor[1] = 0.0  # every node at the origin
    inv, det = zunvek.inverse_jacobians(coor, e.derivatives([0, 0]))
    assert det[1] == 0 and not inv[1].any()
    assert det[0] != 0 and det[2] != 0
    inv4, det4 = zunvek.invert(np.stack([np.eye(4) * 2, np.eye(4)]))
    assert det4 is None
    np.testing.assert_array_equal(inv4[0], np.eye(4) * 0.5)


def surface_block(name, normals):
    """Flat surface elements of the reference shape turned so that their
    normals are the given unit vectors (elements x 3 x nodes)."""
    e = zunvek.element(name)
    nodes = np.c_[e.nodes(), np.zeros(e.nnodes)]
    out = []
    for n in normals:
        n = np.asarray(n, float) / np.linalg.norm(n)
        t = np.cross(n, [1, 0, 0] if abs(n[0]) < 0.9 else [0, 1, 0])
        t /= np.linalg.norm(t)
        R = np.c_[t, np.cross(n, t), n]
        out.append(R @ nodes.T)
    return e, np.array(out)


def test_surface_normals_frames_and_flags():
    wanted = np.array([[0, 0, 1], [1, 2, 2], [-3, 0, 4]], float)
    wanted /= np.linalg.norm(wanted, axis=1)[:, None]
    e, coor = surface_block("ebqu8", wanted)
    coor = np.concatenate([coor, np.zeros((1, 3, 8))])  # a collapsed element
    dnat = e.derivatives([0.2, -0.3])
    vnor = zunvek.normals(coor, dnat)
    np.testing.assert_allclose(vnor[:3], wanted, atol=1e-14)
    assert not vnor[3].any()
    frame = zunvek.tangents_and_normals(coor, dnat)
    np.testing.assert_array_equal(frame[:, :, 2], vnor)
    np.testing.assert_allclose(np.cross(frame[:3, :, 0], frame[:3, :, 1]),
                               wanted * np.linalg.norm(
                                   np.cross(frame[:3, :, 0], frame[:3, :, 1]),
                                   axis=1)[:, None], atol=1e-14)
    f = zunvek.frames(coor, dnat)
    for k in range(3):
        np.testing.assert_allclose(f[k].T @ f[k], np.eye(3), atol=1e-14)
        assert np.linalg.det(f[k]) > 0
    fl, flags = zunvek.flagged_normals(coor, dnat)
    np.testing.assert_array_equal(flags, [0, 0, 0, 1])
    assert not fl[3, :, 2].any()
    rf, rflags = zunvek.flagged_frames(coor, dnat)
    np.testing.assert_array_equal(rflags, flags)
    np.testing.assert_allclose(rf[:3], f[:3], atol=1e-14)
    # an unchanged normal carries the reference frame over unchanged
    moved, mflags = zunvek.transport_frames(coor[:3], dnat, rf[:3])
    np.testing.assert_allclose(moved, rf[:3], atol=1e-14)
    assert not mflags.any()


def test_in_plane_components_and_unit_vectors():
    e, coor = surface_block("ebtr3", [[0, 0, 1], [0, 1, 0]])
    f = zunvek.frames(coor, e.derivatives([0.3, 0.3]))
    vglob = rng.normal(size=(2, 3, 3))
    vloc = zunvek.in_plane_components(vglob, f)
    np.testing.assert_allclose(vloc[:, :2, :],
                               np.einsum("eca,ecn->ean", f[:, :, :2], vglob),
                               atol=1e-14)
    assert not vloc[:, 2, :].any()
    shp = e.shape([0.2, 0.5])
    vunit, vlen = zunvek.unit_vectors(vglob, shp)
    u = np.einsum("ecn,n->ec", vglob, shp)
    np.testing.assert_allclose(vlen, np.linalg.norm(u, axis=1), rtol=1e-15)
    np.testing.assert_allclose(vunit, u / vlen[:, None], rtol=1e-15)
    vunit0, vlen0 = zunvek.unit_vectors(np.zeros((1, 3, 3)), shp)
    assert vlen0[0] == 0 and not vunit0.any()


# dnat's element and ncol, coor's node count, whether the pair is a block
FUNCTION_COUNTS = [
    ("ebhe8", None, 8, True),
    ("ebhe8", 9, 8, True),
    ("ebhe8", 11, 8, True),
    ("ebqu4", 5, 4, True),
    ("ebwe6", 10, 6, True),
    ("ebhe20", None, 8, False),  # the midside columns would go unnoticed
    ("ebhe8", None, 20, False),
    ("ebte10", None, 4, False),
    ("ebqu4", 6, 8, False),
]


@pytest.mark.parametrize("name,ncol,nodes,fits", FUNCTION_COUNTS)
def test_coor_must_have_a_node_for_each_function_or_the_extras(name, ncol, nodes, fits):
    e = zunvek.element(name)
    x = e.nodes()[0] * 0.3
    dnat, shp = e.derivatives(x, ncol=ncol), e.shape(x, ncol=ncol)
    coor = rng.uniform(-1, 1, size=(2, 3, nodes))
    functions = dnat.shape[1]
    routines = [lambda: zunvek.global_derivatives(coor, dnat),
                lambda: zunvek.jacobians(coor, dnat), lambda: zunvek.positions(coor, shp)]
    if e.dim == 2:
        routines.append(lambda: zunvek.normals(coor, dnat))
    for routine in routines:
        if fits:
            routine()
        else:
            with pytest.raises(ValueError, match=f"{nodes} nodes .* {functions} functions"):
                routine()


def test_extra_functions_belong_to_their_dimension():
    # four nodes and five functions: the quadrilateral's extra, not a tetrahedron's
    zunvek.jacobians(rng.uniform(size=(2, 3, 4)), np.ones((2, 5)))
    with pytest.raises(ValueError, match="counts must agree"):
        zunvek.jacobians(rng.uniform(size=(2, 3, 4)), np.ones((3, 5)))


def test_block_arguments_are_checked_before_any_call():
    e = zunvek.element("ebhe8")
    with pytest.raises(ValueError):
        zunvek.jacobians(np.zeros((2, 2, 8)), e.derivatives([0, 0, 0]))
    with pytest.raises(ValueError):
        zunvek.jacobians(np.zeros((2, 3, 20)), e.derivatives([0, 0, 0]))
    with pytest.raises(ValueError, match="ndim 1 to 3"):  # not zeros
        zunvek.global_derivatives(np.zeros((2, 3, 8)), np.ones((4, 8)))


# ---------------------------------------------------------------------------
# Many points at once: a table with a leading point axis.

def frames_at(coor, e, x):
    return zunvek.frames(coor, e.derivatives(x))


# routine, element, the call at points x (one point, or points x dim)
AT_POINTS = [
    ("jacobians", "ebhe20", lambda c, e, x: zunvek.jacobians(c, e.derivatives(x))),
    ("inverse_jacobians", "ebwe15",
     lambda c, e, x: zunvek.inverse_jacobians(c, e.derivatives(x))),
    ("global_derivatives", "ebhe20",
     lambda c, e, x: zunvek.global_derivatives(c, e.derivatives(x))),
    ("global_derivatives, extras", "ebqu4",
     lambda c, e, x: zunvek.global_derivatives(c, e.derivatives(x, ncol=8))),
    ("positions", "ebte10", lambda c, e, x: zunvek.positions(c, e.shape(x))),
    ("invert", "ebpy13",
     lambda c, e, x: zunvek.invert(zunvek.jacobians(c, e.derivatives(x)))),
    ("normals", "ebqu8", lambda c, e, x: zunvek.normals(c, e.derivatives(x))),
    ("tangents_and_normals", "ebtr6",
     lambda c, e, x: zunvek.tangents_and_normals(c, e.derivatives(x))),
    ("frames", "ebqu9", frames_at),
    ("flagged_normals", "ebqu8",
     lambda c, e, x: zunvek.flagged_normals(c, e.derivatives(x), [0, 1, 0, 0])),
    ("flagged_frames", "ebtr3", lambda c, e, x: zunvek.flagged_frames(c, e.derivatives(x))),
    ("transport_frames, one fref", "ebqu4",
     lambda c, e, x: zunvek.transport_frames(c, e.derivatives(x),
                                             np.tile(np.eye(3), (4, 1, 1)))),
    ("transport_frames, fref per point", "ebqu8",
     lambda c, e, x: zunvek.transport_frames(c * 1.1, e.derivatives(x),
                                             frames_at(c, e, x))),
    ("in_plane_components", "ebqu8",
     lambda c, e, x: zunvek.in_plane_components(c, frames_at(c, e, x))),
    ("unit_vectors", "ebtr6", lambda c, e, x: zunvek.unit_vectors(c, e.shape(x))),
]


@pytest.mark.parametrize("routine,name,at", AT_POINTS, ids=[a[0] for a in AT_POINTS])
def test_a_point_axis_gives_each_points_bits_with_that_axis_first(routine, name, at):
    e = zunvek.element(name)
    coor, _, _ = affine_block(e, 4)
    coor += rng.uniform(-0.05, 0.05, size=coor.shape)
    nodes = e.nodes()
    x = nodes[:5] * 0.3 + nodes.mean(axis=0) * 0.7  # inside, off the centre
    many = at(coor, e, x)
    many = many if isinstance(many, tuple) else (many,)
    for p in range(len(x)):
        one = at(coor, e, x[p])
        one = one if isinstance(one, tuple) else (one,)
        for whole, single in zip(many, one):
            if single is None:
                assert whole is None
                continue
            assert whole.shape == (len(x),) + single.shape
            np.testing.assert_array_equal(whole[p], single)
    empty = at(coor, e, np.zeros((0, e.dim)))
    empty = empty if isinstance(empty, tuple) else (empty,)
    assert all(a.shape[0] == 0 for a in empty if a is not None)


def test_the_volume_of_a_block_from_all_points_of_a_rule_in_one_call():
    e = zunvek.element("ebhe20")
    coor, A, _ = affine_block(e, 6)
    rule = zunvek.rule(e, 5)
    dglob, _, det = zunvek.global_derivatives(coor, e.derivatives(rule.points))
    assert dglob.shape == (len(rule.weights), 6, 3, 20) and det.shape == (14, 6)
    np.testing.assert_allclose(rule.weights @ det, 8 * np.linalg.det(A), rtol=1e-13)


def rigid(points, u, theta):
    return u + np.cross(theta, points)


def test_averaging_constraint_holds_for_rigid_motions():
    pts = rng.uniform(-1, 1, size=(6, 3))
    cout = zunvek.averaging_constraint(pts)
    assert cout.shape == (6, 15)
    u, theta = rng.normal(size=3), rng.normal(size=3)
    reference = np.r_[rigid(pts[0], u, theta), theta]
    averaged = rigid(pts[1:], u, theta).ravel()
    np.testing.assert_allclose(reference + cout @ averaged, 0, atol=1e-12)
    ceq, neqs = zunvek.constraint_equations(pts)
    np.testing.assert_array_equal(neqs, [[3, 3]])
    np.testing.assert_array_equal(ceq[0, 0], np.eye(6))
    # the averaged points' translations carry the same coefficients
    np.testing.assert_allclose(ceq[0, 1:, :3, :].reshape(15, 6), cout.T, atol=1e-12)
    released, counts = zunvek.constraint_equations(pts, release=[[0, 1, 0, 0, 0, 1]])
    np.testing.assert_array_equal(counts, [[2, 2]])
    assert zunvek.averaging_constraint(pts[:1]).shape == (6, 0)


def test_the_constraint_in_its_steps_gives_the_drivers_coefficients():
    pts = rng.uniform(-1, 1, size=(5, 3))
    ceq, _ = zunvek.constraint_equations(pts)
    csol = zunvek.solved_form(ceq)
    # all six motions constrained: the solved form is the equations
    np.testing.assert_array_equal(csol, ceq[0])
    np.testing.assert_allclose(zunvek.translation_coefficients(csol),
                               zunvek.averaging_constraint(pts), atol=1e-12)
    t = rng.normal(size=(9, 6))
    w = rng.uniform(0.5, 2, size=9)
    gmat = zunvek.rigid_fit(t, w[:, None] * t)
    np.testing.assert_allclose(gmat @ t, np.eye(6), atol=1e-10)
