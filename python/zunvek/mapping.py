"""Jacobians, inverses, global derivatives and positions of blocks of
elements at one natural point.

Arrays come in and go out with the element index first: ``coor`` is
elements x 3 x nodes, a Jacobian block elements x ndim x ndim. The library's
element-fastest layout is exactly NumPy's Fortran order of these shapes, so
the package hands Fortran-ordered copies to the routines and returns their
arrays as they are (index them as usual). Degenerate elements are outcomes,
not errors: a zero determinant and a zero inverse.
"""

import numpy as np

from ._library import c_double_p, c_int_p, c_int_value, declare, ptr, real_array, ref
from .elements import TABLE

_ebuja0 = declare("ebuja0", None, c_int_p, c_int_p, c_int_p, c_double_p, c_double_p,
                  c_double_p)
_ebuinj = declare("ebuinj", None, c_int_p, c_int_p, c_double_p, c_double_p)
_ebujac = declare("ebujac", None, c_int_p, c_int_p, c_int_p, c_double_p, c_double_p,
                  c_double_p, c_double_p)
_ebudnx = declare("ebudnx", None, c_int_p, c_int_p, c_int_p, c_int_p, c_double_p,
                  c_double_p, c_double_p, c_double_p, c_double_p)
_ebux = declare("ebux", None, c_int_p, c_int_p, c_double_p, c_double_p, c_double_p)


# The elements whose routines append extra functions to their nodes' (by
# ncol): (dimension, nodes) -> the function counts a derivative table or a
# set of values may then have.
EXTRA_FUNCTIONS = {(info.dim, info.nodes): (name, info.extras)
                   for name, info in TABLE.items() if info.extras}


def block(coor, name="coor"):
    """coor as elements x 3 x nodes in the library's layout (a 2D array is
    one element, 3 x nodes)."""
    a = real_array(coor, name)
    if a.ndim == 2:
        a = a[np.newaxis]
    if a.ndim != 3 or a.shape[1] != 3:
        raise ValueError(f"{name} must be elements x 3 x nodes, got {a.shape}")
    return np.asfortranarray(a)


def at_points(one_point, table, table_ndim, name):
    """one_point(table) for the table of one point (at most table_ndim
    dimensions); for a table with a leading point axis, one_point at every
    point in turn (the library's own calls, bit for bit), each output
    with the point axis first."""
    a = real_array(table, name)
    if a.ndim <= table_ndim:
        return one_point(a)
    if a.ndim != table_ndim + 1:
        raise ValueError(f"{name} has {a.ndim} dimensions: {table_ndim} for one "
                         f"point, {table_ndim + 1} with a leading point axis")
    if a.shape[0] == 0:  # no points: the shapes of one, with none of them
        probe = one_point(np.zeros(a.shape[1:]))
        if isinstance(probe, tuple):
            return tuple(None if p is None else np.empty((0,) + p.shape, p.dtype)
                         for p in probe)
        return np.empty((0,) + probe.shape, probe.dtype)
    results = [one_point(t) for t in a]
    if isinstance(results[0], tuple):
        return tuple(None if r[0] is None else np.stack(r) for r in zip(*results))
    return np.stack(results)


def shared(dnat, rows=(1, 3)):
    """One point's dnat (ndim x functions) consecutive by columns (leading
    dimension ndim), as an element routine's option 2 writes it; ndim
    within rows (1 to 3: the routines read three coordinates per node)."""
    a = real_array(dnat, "dnat")
    if a.ndim == 1:
        a = a[np.newaxis]
    low, high = rows
    if a.ndim != 2 or not low <= a.shape[0] <= high:
        raise ValueError(f"dnat must be ndim x functions with ndim {low} to {high}, "
                         f"got {a.shape}")
    return np.asfortranarray(a)


def check_functions(nnode, nfun, what, dim=None):
    """A table of nfun functions fits elements of nnode nodes when the
    counts agree or the extra functions of ebqu4, ebwe6 or ebhe8 follow the
    nodes (dim: the table's dimension, None for values)."""
    extras = [(name, counts) for (d, nodes), (name, counts) in EXTRA_FUNCTIONS.items()
              if nodes == nnode and dim in (None, d)]
    if nfun == nnode or any(nfun in counts for _, counts in extras):
        return
    text = (f"coor has {nnode} nodes per element and {what} {nfun} functions; "
            "the counts must agree")
    for name, counts in extras:
        text += (f", or {what} has the extra functions of {name} ("
                 + " or ".join(str(n) for n in counts) + " functions)")
    raise ValueError(text)


def block_sizes(coor, dnat, dim=None):
    """(elements, nodes) of a block whose dnat has a column for every node
    and no more, the extra functions aside."""
    nel, _, nnode = coor.shape
    check_functions(nnode, dnat.shape[1], "dnat", dnat.shape[0] if dim is None else dim)
    return nel, nnode


def _point_sizes(coor, dnat):
    """One point's dnat as shared() gives it, with the element, dimension
    and node counts a mapping routine is called with for it."""
    dnat = shared(dnat)
    nel, nnode = block_sizes(coor, dnat)
    return dnat, nel, dnat.shape[0], nnode


def point_values(shp, nnode):
    """One point's shp as a flat array of a value for every node (and the
    extra functions)."""
    shp = np.ascontiguousarray(shp, dtype=np.float64).ravel()
    check_functions(nnode, shp.size, "shp")
    return shp


def jacobians(coor, dnat):
    """J(e, i, j) = dx_j / dxi_i (ebuja0): elements x ndim x ndim; with
    dnat of points x ndim x functions, points x elements x ndim x ndim."""
    coor = block(coor)

    def one_point(d):
        d, nel, ndim, nnode = _point_sizes(coor, d)
        jac = np.zeros((coor.shape[0], ndim, ndim), order="F")
        _ebuja0(ref(nel), ref(ndim), ref(nnode), ptr(coor), ptr(d), ptr(jac))
        return jac
    return at_points(one_point, dnat, 2, "dnat")


def invert(jac):
    """Inverses and determinants of a block of matrices (ebuinj): returns
    (inverses, det); det is None for orders 4..9, whose inverses come from
    the kernel. Leading axes beyond the element's (points x elements x n x
    n) are one block to the library and come back as they went in."""
    a = real_array(jac, "jac")
    if a.ndim == 2:
        a = a[np.newaxis]
    if a.ndim < 3 or a.shape[-1] != a.shape[-2] or not 1 <= a.shape[-1] <= 9:
        raise ValueError(f"jac must be elements x n x n with n in 1..9, got {a.shape}")
    lead, ndim = a.shape[:-2], a.shape[-1]
    flat = np.array(a.reshape((-1, ndim, ndim)), dtype=np.float64, order="F", copy=True)
    nel = flat.shape[0]
    det = np.zeros(nel)
    _ebuinj(ref(nel), ref(ndim), ptr(flat), ptr(det))
    return flat.reshape(lead + (ndim, ndim)), (det.reshape(lead) if ndim <= 3 else None)


def inverse_jacobians(coor, dnat):
    """(inverse Jacobians, determinants) of the block (ebujac);
    inverse(e, i, j) = dxi_j / dx_i, det 0 for a singular element. A dnat
    with a leading point axis gives both with that axis first."""
    coor = block(coor)

    def one_point(d):
        d, nel, ndim, nnode = _point_sizes(coor, d)
        jac = np.zeros((coor.shape[0], ndim, ndim), order="F")
        det = np.zeros(coor.shape[0])
        _ebujac(ref(nel), ref(ndim), ref(nnode), ptr(coor), ptr(d), ptr(jac), ptr(det))
        return jac, det
    return at_points(one_point, dnat, 2, "dnat")


def global_derivatives(coor, dnat, nfun=None):
    """(dglob, inverse Jacobians, det) by ebudnx: dglob elements x ndim x
    nfun holds dN_k/dx_i; nfun may exceed the nodes (extra functions). A
    dnat of points x ndim x functions (an element's derivatives at several
    points) gives every result with the point axis first: dglob points x
    elements x ndim x nfun."""
    coor = block(coor)

    def one_point(d):
        d, nel, ndim, nnode = _point_sizes(coor, d)
        count = d.shape[1] if nfun is None else nfun
        if not 0 <= c_int_value(count, "nfun") <= d.shape[1]:
            raise ValueError(f"nfun {count} is outside 0..{d.shape[1]}, the "
                             "columns of dnat")
        dglob = np.zeros((coor.shape[0], ndim, count), order="F")
        jac = np.zeros((coor.shape[0], ndim, ndim), order="F")
        det = np.zeros(coor.shape[0])
        _ebudnx(ref(nel), ref(ndim), ref(nnode), ref(count), ptr(coor), ptr(d),
                ptr(dglob), ptr(jac), ptr(det))
        return dglob, jac, det
    return at_points(one_point, dnat, 2, "dnat")


def positions(coor, shp):
    """Global position of the point in every element (ebux): elements x 3;
    with shp of points x functions, points x elements x 3."""
    coor = block(coor)
    nel, _, nnode = coor.shape

    def one_point(values):
        values = point_values(values, nnode)
        pos = np.zeros((nel, 3), order="F")
        _ebux(ref(nel), ref(nnode), ptr(coor), ptr(values), ptr(pos))
        return pos
    return at_points(one_point, shp, 1, "shp")
