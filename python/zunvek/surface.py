"""Tangents, unit normals, local frames, frame transport and interpolated
unit vectors of blocks of surface elements (layouts as in mapping: coor
elements x 3 x nodes, frames elements x 3 x 3 with the tangents or in-plane
axes in columns 0 and 1 and the normal in column 2). Degenerate elements
give zero vectors and flags, never exceptions."""

import numpy as np

from ._library import c_double_p, c_int_p, declare, iptr, ptr, ref
from .mapping import block, block_sizes, point_values, shared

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


def _args(coor, dnat):
    coor, dnat = block(coor), shared(dnat, rows=2)
    nel, nnode = block_sizes(coor, dnat)
    return coor, dnat, (ref(nel), ref(dnat.shape[0]), ref(nnode), ptr(coor), ptr(dnat))


def _flags(flags, nel):
    if flags is None:
        return np.zeros(nel, dtype=np.int32)
    f = np.array(flags, dtype=np.int32, copy=True).ravel()
    if f.size != nel:
        raise ValueError(f"flags has {f.size} entries for {nel} elements")
    return f


def normals(coor, dnat):
    """Unit normals (ebicno): elements x 3, zero below a length of 1e-50."""
    coor, dnat, a = _args(coor, dnat)
    vnor = np.zeros((coor.shape[0], 3), order="F")
    _ebicno(*a, ptr(vnor))
    return vnor


def tangents_and_normals(coor, dnat):
    """Tangents t1, t2 and the unit normal (ebimno): elements x 3 x 3."""
    coor, dnat, a = _args(coor, dnat)
    frame = np.zeros((coor.shape[0], 3, 3), order="F")
    _ebimno(*a, ptr(frame))
    return frame


def frames(coor, dnat):
    """Symmetric orthonormal frames (e1, e2, n) (ebimrf): elements x 3 x 3."""
    coor, dnat, a = _args(coor, dnat)
    frame = np.zeros((coor.shape[0], 3, 3), order="F")
    _ebimrf(*a, ptr(frame))
    return frame


def flagged_normals(coor, dnat, flags=None):
    """Tangents and normals with the relative degeneracy test (ebitno):
    returns (frame, flags); flags are only set, starting from ``flags``."""
    coor, dnat, a = _args(coor, dnat)
    f = _flags(flags, coor.shape[0])
    frame = np.zeros((coor.shape[0], 3, 3), order="F")
    _ebitno(*a, iptr(f), ptr(frame))
    return frame, f


def flagged_frames(coor, dnat):
    """Symmetric frames on flagged normals (ebitrf): (frame, flags)."""
    coor, dnat, a = _args(coor, dnat)
    f = np.zeros(coor.shape[0], dtype=np.int32)
    frame = np.zeros((coor.shape[0], 3, 3), order="F")
    _ebitrf(*a, iptr(f), ptr(frame))
    return frame, f


def transport_frames(coor, dnat, fref, flags=None):
    """Reference frames fref (elements x 3 x 3) carried onto the current
    normals by the smallest rotation (ebitri): (frame, flags)."""
    coor, dnat, a = _args(coor, dnat)
    nel = coor.shape[0]
    fref = np.asfortranarray(fref, dtype=np.float64)
    if fref.shape != (nel, 3, 3):
        raise ValueError(f"fref must be {nel} x 3 x 3, got {fref.shape}")
    f = _flags(flags, nel)
    frame = np.zeros((nel, 3, 3), order="F")
    _ebitri(*a, iptr(f), ptr(fref), ptr(frame))
    return frame, f


def in_plane_components(vglob, frame):
    """Components of per-node vectors vglob (elements x 3 x nodes) on the
    in-plane axes of frame (ebimcl): elements x 3 x nodes, row 2 zero."""
    vglob = block(vglob)
    frame = np.asfortranarray(frame, dtype=np.float64)
    nel, _, nnode = vglob.shape
    if frame.shape != (nel, 3, 3):
        raise ValueError(f"frame must be {nel} x 3 x 3, got {frame.shape}")
    vloc = np.zeros((nel, 3, nnode), order="F")
    _ebimcl(ref(nel), ref(nnode), ptr(vglob), ptr(frame), ptr(vloc))
    return vloc


def unit_vectors(vglob, shp):
    """Interpolated unit vectors (ebib3r): (vunit elements x 3, lengths)."""
    vglob = block(vglob)
    nel, _, nnode = vglob.shape
    shp = point_values(shp, nnode)
    vunit = np.zeros((nel, 3), order="F")
    vlen = np.zeros(nel)
    _ebib3r(ref(nel), ref(nnode), ptr(vglob), ptr(shp), ptr(vunit), ptr(vlen))
    return vunit, vlen
