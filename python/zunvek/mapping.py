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

from ._library import c_double_p, c_int_p, declare, ptr, ref

_ebuja0 = declare("ebuja0", None, c_int_p, c_int_p, c_int_p, c_double_p, c_double_p,
                  c_double_p)
_ebuinj = declare("ebuinj", None, c_int_p, c_int_p, c_double_p, c_double_p)
_ebujac = declare("ebujac", None, c_int_p, c_int_p, c_int_p, c_double_p, c_double_p,
                  c_double_p, c_double_p)
_ebudnx = declare("ebudnx", None, c_int_p, c_int_p, c_int_p, c_int_p, c_double_p,
                  c_double_p, c_double_p, c_double_p, c_double_p)
_ebux = declare("ebux", None, c_int_p, c_int_p, c_double_p, c_double_p, c_double_p)


def block(coor):
    """coor as elements x 3 x nodes in the library's layout (a 2D array is
    one element, 3 x nodes)."""
    a = np.asarray(coor, dtype=np.float64)
    if a.ndim == 2:
        a = a[np.newaxis]
    if a.ndim != 3 or a.shape[1] != 3:
        raise ValueError(f"coor must be elements x 3 x nodes, got {a.shape}")
    return np.asfortranarray(a)


def shared(dnat, rows=None):
    """dnat (ndim x functions) consecutive by columns (leading dimension
    ndim), as an element routine's option 2 writes it."""
    a = np.asarray(dnat, dtype=np.float64)
    if a.ndim == 1:
        a = a[np.newaxis]
    if a.ndim != 2 or (rows is not None and a.shape[0] < rows):
        raise ValueError(f"dnat must be ndim x functions, got {a.shape}")
    return np.asfortranarray(a)


def block_sizes(coor, dnat):
    """(elements, nodes) of a block whose dnat has a column for every node."""
    nel, _, nnode = coor.shape
    if dnat.shape[1] < nnode:
        raise ValueError(f"dnat has {dnat.shape[1]} columns for {nnode} nodes")
    return nel, nnode


def point_values(shp, nnode):
    """shp as a flat array holding at least a value for every node."""
    shp = np.ascontiguousarray(shp, dtype=np.float64).ravel()
    if shp.size < nnode:
        raise ValueError(f"shp has {shp.size} values for {nnode} nodes")
    return shp


def jacobians(coor, dnat):
    """J(e, i, j) = dx_j / dxi_i (ebuja0): elements x ndim x ndim."""
    coor, dnat = block(coor), shared(dnat)
    nel, nnode = block_sizes(coor, dnat)
    ndim = dnat.shape[0]
    jac = np.zeros((nel, ndim, ndim), order="F")
    _ebuja0(ref(nel), ref(ndim), ref(nnode), ptr(coor), ptr(dnat), ptr(jac))
    return jac


def invert(jac):
    """Inverses and determinants of a block of matrices (ebuinj): returns
    (inverses, det); det is None for orders 4..9, whose inverses come from
    the kernel."""
    a = np.array(jac, dtype=np.float64, order="F", copy=True)
    if a.ndim == 2:
        a = a[np.newaxis]
    nel, ndim, other = a.shape
    if ndim != other or not 1 <= ndim <= 9:
        raise ValueError(f"jac must be elements x n x n with n in 1..9, got {a.shape}")
    det = np.zeros(nel)
    _ebuinj(ref(nel), ref(ndim), ptr(a), ptr(det))
    return a, (det if ndim <= 3 else None)


def inverse_jacobians(coor, dnat):
    """(inverse Jacobians, determinants) of the block (ebujac);
    inverse(e, i, j) = dxi_j / dx_i, det 0 for a singular element."""
    coor, dnat = block(coor), shared(dnat)
    nel, nnode = block_sizes(coor, dnat)
    ndim = dnat.shape[0]
    jac = np.zeros((nel, ndim, ndim), order="F")
    det = np.zeros(nel)
    _ebujac(ref(nel), ref(ndim), ref(nnode), ptr(coor), ptr(dnat), ptr(jac), ptr(det))
    return jac, det


def global_derivatives(coor, dnat, nfun=None):
    """(dglob, inverse Jacobians, det) by ebudnx: dglob elements x ndim x
    nfun holds dN_k/dx_i; nfun may exceed the nodes (extra functions)."""
    coor, dnat = block(coor), shared(dnat)
    nel, nnode = block_sizes(coor, dnat)
    ndim = dnat.shape[0]
    nfun = dnat.shape[1] if nfun is None else int(nfun)
    if nfun > dnat.shape[1]:
        raise ValueError(f"nfun {nfun} exceeds the {dnat.shape[1]} columns of dnat")
    dglob = np.zeros((nel, ndim, nfun), order="F")
    jac = np.zeros((nel, ndim, ndim), order="F")
    det = np.zeros(nel)
    _ebudnx(ref(nel), ref(ndim), ref(nnode), ref(nfun), ptr(coor), ptr(dnat),
            ptr(dglob), ptr(jac), ptr(det))
    return dglob, jac, det


def positions(coor, shp):
    """Global position of the point in every element (ebux): elements x 3."""
    coor = block(coor)
    nel, _, nnode = coor.shape
    shp = point_values(shp, nnode)
    pos = np.zeros((nel, 3), order="F")
    _ebux(ref(nel), ref(nnode), ptr(coor), ptr(shp), ptr(pos))
    return pos
