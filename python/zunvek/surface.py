"""Tangents, unit normals, local frames, frame transport and interpolated
unit vectors of blocks of surface elements (layouts as in mapping: coor
elements x 3 x nodes, frames elements x 3 x 3 with the tangents or in-plane
axes in columns 0 and 1 and the normal in column 2). Degenerate elements
give zero vectors and flags, never exceptions."""

import numpy as np

from ._library import c_double_p, c_int_p, declare, int_array, iptr, ptr, real_array, ref
from .mapping import at_points, block, block_sizes, point_values, shared

_geom = (c_int_p, c_int_p, c_int_p, c_double_p, c_double_p)
_ebicno = declare("ebicno", None, *_geom, c_double_p)
_ebimno = declare("ebimno", None, *_geom, c_double_p)
_ebimrf = declare("ebimrf", None, *_geom, c_double_p)
_ebitno = declare("ebitno", None, *_geom, c_int_p, c_double_p)
_ebitrf = declare("ebitrf", None, *_geom, c_int_p, c_double_p)
_ebitri = declare("ebitri", None, *_geom, c_int_p, c_double_p, c_double_p)
_ebimcl = declare("ebimcl", None, c_int_p, c_int_p, c_double_p, c_double_p, c_double_p)
_ebib3r = declare("ebib3r", None, c_int_p, c_int_p, c_double_p, c_double_p,
                  c_double_p, c_double_p)

# Every routine here takes one point's derivative table or values; given
# a leading point axis (an element's derivatives at several points), it is
# called point by point and its results come back with that axis first.


def _geometry(coor, dnat):
    """The first five arguments of a surface routine at one point: dnat of
    a surface element, 2 rows (3: a leading dimension of 3, row 3 unread)."""
    dnat = shared(dnat, rows=(2, 3))
    nel, nnode = block_sizes(coor, dnat, dim=2)
    return (ref(nel), ref(dnat.shape[0]), ref(nnode), ptr(coor), ptr(dnat)), dnat


def _flags(flags, nel):
    if flags is None:
        return np.zeros(nel, dtype=np.int32)
    f = int_array(flags, "flags").ravel()
    if f.size != nel:
        raise ValueError(f"flags has {f.size} entries for {nel} elements")
    return f


def _frames(frame, nel, name):
    f = np.asfortranarray(real_array(frame, name))
    if f.shape != (nel, 3, 3):
        raise ValueError(f"{name} must be {nel} x 3 x 3, got {f.shape}")
    return f


def _from_geometry(routine, coor, dnat, shape):
    """What a routine taking the geometry alone writes: one result of the
    given shape per element (at every point)."""
    coor = block(coor)

    def one_point(d):
        args, d = _geometry(coor, d)
        result = np.zeros((coor.shape[0],) + shape, order="F")
        routine(*args, ptr(result))
        return result
    return at_points(one_point, dnat, 2, "dnat")


def normals(coor, dnat):
    """Unit normals (ebicno): elements x 3, zero below a length of 1e-50."""
    return _from_geometry(_ebicno, coor, dnat, (3,))


def tangents_and_normals(coor, dnat):
    """Tangents t1, t2 and the unit normal (ebimno): elements x 3 x 3."""
    return _from_geometry(_ebimno, coor, dnat, (3, 3))


def frames(coor, dnat):
    """Symmetric orthonormal frames (e1, e2, n) (ebimrf): elements x 3 x 3."""
    return _from_geometry(_ebimrf, coor, dnat, (3, 3))


def flagged_normals(coor, dnat, flags=None):
    """Tangents and normals with the relative degeneracy test (ebitno):
    returns (frame, flags); flags are only set, starting from ``flags``
    (at every point afresh)."""
    coor = block(coor)
    start = _flags(flags, coor.shape[0])

    def one_point(d):
        args, d = _geometry(coor, d)
        f = start.copy()
        frame = np.zeros((coor.shape[0], 3, 3), order="F")
        _ebitno(*args, iptr(f), ptr(frame))
        return frame, f
    return at_points(one_point, dnat, 2, "dnat")


def flagged_frames(coor, dnat):
    """Symmetric frames on flagged normals (ebitrf): (frame, flags)."""
    coor = block(coor)

    def one_point(d):
        args, d = _geometry(coor, d)
        f = np.zeros(coor.shape[0], dtype=np.int32)
        frame = np.zeros((coor.shape[0], 3, 3), order="F")
        _ebitrf(*args, iptr(f), ptr(frame))
        return frame, f
    return at_points(one_point, dnat, 2, "dnat")


def transport_frames(coor, dnat, fref, flags=None):
    """Reference frames fref (elements x 3 x 3) carried onto the current
    normals by the smallest rotation (ebitri): (frame, flags). With dnat at
    several points, fref is shared by them or has the point axis first
    (points x elements x 3 x 3)."""
    coor = block(coor)
    nel = coor.shape[0]
    start = _flags(flags, nel)
    reference = real_array(fref, "fref")

    def at(d, r):
        args, d = _geometry(coor, d)
        r = _frames(r, nel, "fref")
        f = start.copy()
        frame = np.zeros((nel, 3, 3), order="F")
        _ebitri(*args, iptr(f), ptr(r), ptr(frame))
        return frame, f

    table = real_array(dnat, "dnat")
    if reference.ndim == 4:
        if table.ndim != 3 or reference.shape[0] != table.shape[0]:
            raise ValueError(f"fref of {reference.shape} has a point axis, dnat of "
                             f"{table.shape} not the same")
        # point by point; a zero frame for the empty case's shapes alone
        per_point = iter(reference)
        return at_points(lambda d: at(d, next(per_point, np.zeros((nel, 3, 3)))),
                         table, 2, "dnat")
    return at_points(lambda d: at(d, reference), table, 2, "dnat")


def in_plane_components(vglob, frame):
    """Components of per-node vectors vglob (elements x 3 x nodes) on the
    in-plane axes of frame (ebimcl): elements x 3 x nodes, row 2 zero; with
    frames at several points (points x elements x 3 x 3), points x elements
    x 3 x nodes."""
    vglob = block(vglob, "vglob")
    nel, _, nnode = vglob.shape

    def one_point(f):
        f = _frames(f, nel, "frame")
        vloc = np.zeros((nel, 3, nnode), order="F")
        _ebimcl(ref(nel), ref(nnode), ptr(vglob), ptr(f), ptr(vloc))
        return vloc
    return at_points(one_point, frame, 3, "frame")


def unit_vectors(vglob, shp):
    """Interpolated unit vectors (ebib3r): (vunit elements x 3, lengths);
    with shp at several points, both with the point axis first."""
    vglob = block(vglob, "vglob")
    nel, _, nnode = vglob.shape

    def one_point(values):
        values = point_values(values, nnode)
        vunit = np.zeros((nel, 3), order="F")
        vlen = np.zeros(nel)
        _ebib3r(ref(nel), ref(nnode), ptr(vglob), ptr(values), ptr(vunit), ptr(vlen))
        return vunit, vlen
    return at_points(one_point, shp, 1, "shp")
