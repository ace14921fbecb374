"""The averaging constraint: a reference point tied to the weighted
rigid-motion fit of the translations of a set of averaged points."""

import ctypes

import numpy as np

from ._library import (ZunvekError, c_double_p, c_int_p, declare, int_array, iptr, ptr,
                       real_array, ref)

_ebcstd = declare("ebcstd", ctypes.c_int, c_int_p, c_double_p, c_double_p)
_ebkiwi = declare("ebkiwi", ctypes.c_int, c_int_p, c_int_p, c_int_p, c_double_p,
                  c_double_p, c_double_p, c_double_p, c_double_p, c_double_p,
                  c_double_p, ctypes.POINTER(ctypes.c_int64), c_int_p, c_int_p,
                  c_double_p, c_int_p)
_ebkiki = declare("ebkiki", ctypes.c_int, c_int_p, c_double_p, c_double_p, c_double_p,
                  c_int_p)
_ebkfact = declare("ebkfact", None, c_int_p, c_double_p, c_double_p)
_ebkcop = declare("ebkcop", None, c_int_p, c_double_p, c_double_p)


def averaging_constraint(points):
    """Coefficients of the constraint of point 0 (the reference point) on
    points 1.. (averaged, weight 1), all six motions constrained (ebcstd).

    points: npt x 3. Returns cout, 6 x 3(npt - 1): equation r reads motion r
    of the reference point + sum over averaged points k and directions c of
    cout[r, 3k + c] * translation c of point k + 1 = 0."""
    xpt = np.ascontiguousarray(real_array(points, "points"))
    if xpt.ndim != 2 or xpt.shape[1] != 3 or xpt.shape[0] < 1:
        raise ValueError(f"points must be npt x 3 with npt >= 1, got {xpt.shape}")
    npt = xpt.shape[0]
    cout = np.zeros((6, 3 * (npt - 1)), order="F")
    if _ebcstd(ref(npt), ptr(xpt), ptr(cout)) != 0:
        raise ZunvekError("ebcstd", "the eigen-solver failed", npt)
    return cout


def constraint_equations(points, weights=None, release=None, pattern=0):
    """Equations of constraint sets (ebkiwi).

    points  nset x npt x 3 (or npt x 3 for one set), point 0 the reference.
    weights nset x (npt - 1), default all 1.
    release nset x 6 release flags (0 = constrained), default all 0.
    pattern per set (or one for all): 0 = flags from release, 1 = the fixed
            pattern x, y, rotations about y and z, any other value the same
            with z as well.
    Returns (ceq, neqs): ceq nset x npt x 6 x 6, the coefficient of motion j
    of point p of set i in equation q at ceq[i, p, j, q]; neqs nset x 2, the
    translation and rotation equation counts of each set."""
    xpt = real_array(points, "points")
    if xpt.ndim == 2:
        xpt = xpt[np.newaxis]
    if xpt.ndim != 3 or xpt.shape[2] != 3 or xpt.shape[1] < 2:
        raise ValueError(f"points must be nset x npt x 3, npt >= 2, got {xpt.shape}")
    nset, npt, _ = xpt.shape
    m = npt - 1
    wpt = np.ones((nset, m)) if weights is None else real_array(weights, "weights")
    wpt = np.asfortranarray(wpt.reshape(nset, m))
    irel = np.zeros((nset, 6), np.int32) if release is None else release
    irel = np.ascontiguousarray(int_array(irel, "release")).reshape(nset, 6)
    ipat = np.ascontiguousarray(np.broadcast_to(int_array(pattern, "pattern", np.int64),
                                                (nset,)))
    lib_xpt = np.asfortranarray(xpt.transpose(0, 2, 1))  # (nset, 3, npt)
    work = [np.zeros(m), np.zeros(18 * m), np.zeros(18 * m), np.zeros(18 * m),
            np.zeros(9 * m)]
    neqt = ctypes.c_int(0)
    neqs = np.zeros(2 * nset, np.int32)
    ceq = np.zeros((nset, 6, npt, 6), order="F")  # row i + nset(6p + j)
    ierr = ctypes.c_int(0)
    status = _ebkiwi(ref(nset), ref(npt), iptr(irel), ptr(lib_xpt),
                     ptr(wpt), *(ptr(w) for w in work),
                     ipat.ctypes.data_as(ctypes.POINTER(ctypes.c_int64)),
                     ctypes.byref(neqt), iptr(neqs), ptr(ceq),
                     ctypes.byref(ierr))
    if status != 0:
        raise ZunvekError("ebkiwi", "the fit of a set failed", ierr.value)
    return ceq.transpose(0, 2, 1, 3), neqs.reshape(2, nset).T.copy()


def rigid_fit(tmat, wtmat):
    """The weighted rigid-motion fit (ebkiki): gmat = (T'WT)+ T'W, 6 x m,
    from T = tmat and WT = wtmat (both m x 6)."""
    t = np.asfortranarray(real_array(tmat, "tmat"))
    wt = np.asfortranarray(real_array(wtmat, "wtmat"))
    if t.ndim != 2 or t.shape[1] != 6 or wt.shape != t.shape:
        raise ValueError(f"tmat and wtmat must both be m x 6, got {t.shape}, {wt.shape}")
    gmat = np.zeros((6, t.shape[0]), order="F")
    ierr = ctypes.c_int(0)
    if _ebkiki(ref(t.shape[0]), ptr(t), ptr(wt), ptr(gmat), ctypes.byref(ierr)) != 0:
        raise ZunvekError("ebkiki", "the eigen-solver failed", ierr.value)
    return gmat


def _raw_equations(c):
    """One set's equations (npt x 6 x 6: point, motion, equation) in the
    library's layout: row 6p + j, column q, leading dimension 6 npt."""
    return np.asfortranarray(c.transpose(1, 0, 2))


def _one_set(ceq):
    c = real_array(ceq, "the equations")
    if c.ndim == 4:
        if c.shape[0] != 1:
            raise ValueError("the equations of one set are expected")
        c = c[0]
    if c.ndim != 3 or c.shape[1:] != (6, 6) or c.shape[0] < 1:
        raise ValueError(f"equations must be npt x 6 x 6 with npt >= 1, got {c.shape}")
    return c


def solved_form(ceq):
    """The solved form of one set's equations (ebkfact), in the layout of
    its argument (npt x 6 x 6, as constraint_equations gives a set): with
    all six motions constrained it equals the equations."""
    c = _one_set(ceq)
    npt = c.shape[0]
    csol = np.zeros((6, npt, 6), order="F")
    _ebkfact(ref(npt), ptr(_raw_equations(c)), ptr(csol))
    return csol.transpose(1, 0, 2)


def translation_coefficients(csol):
    """The averaged points' translation coefficients out of a solved form
    (ebkcop): 6 x 3(npt - 1), as averaging_constraint gives them."""
    c = _one_set(csol)
    npt = c.shape[0]
    cout = np.zeros((6, 3 * (npt - 1)), order="F")
    _ebkcop(ref(npt), ptr(_raw_equations(c)), ptr(cout))
    return cout
