"""The fifteen reference elements as objects over the element routines.

Every method returns arrays of their natural shape: points x functions for
values, points x dimensions x functions for derivatives, nodes x dimensions
for coordinates. Numbers of nodes, faces, edges, rules and points count from
1 as the library counts them; array indices count from 0.
"""

import ctypes
from collections import namedtuple
from functools import lru_cache

import numpy as np

from ._library import (ABORT, INT_MAX, Report, ZunvekError, c_int_value,
                       element_routines, real_array)
from .rule_degrees import DEGREES

OPTION_SHAPE = 1
OPTION_DERIV = 2
OPTION_NODES = 3
OPTION_EXTRAP = 4
OPTION_FACES = 5
OPTION_FLAGS = 6
OPTION_LOWER = 7

# What the package needs to know of each routine that no option answers:
# cell, dimension, nodes, faces, edges, how the rows of its built-in point
# table group into rules (first row, last row), how many values option 7
# gives (None: no option 7), which ncol add extra functions, how many
# Gauss-point interpolation functions option 4 gives.
Info = namedtuple("Info", "cell dim nodes faces edges rules lower extras extrap title")

TABLE = {
    "ebba2": Info("interval", 1, 2, 0, 0, ((1, 1), (2, 3)), None, (), 0,
                  "2-node bar"),
    "ebba3": Info("interval", 1, 3, 0, 0, ((1, 1), (2, 3), (4, 6)), 2, (), 0,
                  "3-node bar"),
    "ebtr3": Info("triangle", 2, 3, 0, 3, ((1, 1), (2, 4), (5, 10)), 1, (), 0,
                  "3-node triangle"),
    "ebtr6": Info("triangle", 2, 6, 0, 3,
                  ((1, 1), (2, 4), (5, 8), (9, 14), (15, 17)), 3, (), 0,
                  "6-node triangle"),
    "ebqu4": Info("quadrilateral", 2, 4, 0, 4, ((1, 1), (2, 5), (6, 13), (14, 17)),
                  4, (5, 6, 8), 0, "4-node quadrilateral"),
    "ebqu8": Info("quadrilateral", 2, 8, 0, 4, ((1, 1), (2, 5), (6, 14)), 4, (), 0,
                  "8-node serendipity quadrilateral"),
    "ebqu9": Info("quadrilateral", 2, 9, 0, 4, ((1, 1), (2, 5), (6, 14)), 9, (), 0,
                  "9-node Lagrange quadrilateral"),
    "ebte4": Info("tetrahedron", 3, 4, 4, 6, ((1, 1), (2, 5), (6, 11)), 1, (), 0,
                  "4-node tetrahedron"),
    "ebte10": Info("tetrahedron", 3, 10, 4, 6, ((1, 1), (2, 5), (6, 20), (21, 26)),
                   4, (), 0, "10-node tetrahedron"),
    "ebwe6": Info("wedge", 3, 6, 5, 9, ((1, 1), (2, 3), (4, 9), (10, 15)), 6,
                  (7, 8, 10), 0, "6-node wedge"),
    "ebwe15": Info("wedge", 3, 15, 5, 9, ((1, 1), (2, 7), (8, 16), (17, 34)), 6,
                   (), 6, "15-node serendipity wedge"),
    "ebpy5": Info("pyramid", 3, 5, 5, 8, ((1, 1), (2, 6), (7, 11)), 5, (), 0,
                  "5-node pyramid"),
    "ebpy13": Info("pyramid", 3, 13, 5, 8, ((1, 1), (2, 28), (29, 33)), 5, (), 0,
                   "13-node pyramid"),
    "ebhe8": Info("hexahedron", 3, 8, 6, 12, ((1, 1), (2, 9), (10, 17)), 8, (9, 11),
                  0, "8-node hexahedron"),
    "ebhe20": Info("hexahedron", 3, 20, 6, 12,
                   ((1, 1), (2, 9), (10, 23), (24, 50)), 8, (), 8,
                   "20-node serendipity hexahedron"),
}

NAMES = tuple(TABLE)

# The element routine that evaluates a face or an edge, by its node count.
FACE_ROUTINES = {3: "ebtr3", 6: "ebtr6", 4: "ebqu4", 8: "ebqu8"}
EDGE_ROUTINES = {2: "ebba2", 3: "ebba3"}

# A rule: its number (from 1), first and last table row, points, weights,
# and the highest total degree it integrates (None: sampling points).
Rule = namedtuple("Rule", "number rows points weights degree", defaults=(None,))


def _points(xi, dim):
    """(n, dim) array of points and whether a single point was given."""
    a = real_array(xi, "the points")
    single = a.ndim == 0 or (a.ndim == 1 and (dim > 1 or a.shape[0] == 1)
                             and a.shape[0] == dim)
    if a.ndim == 0:
        a = a.reshape(1, 1)
    elif a.ndim == 1:
        a = a.reshape(1, dim) if single else a.reshape(-1, 1)
    if a.ndim != 2 or a.shape[1] != dim:
        raise ValueError(f"points must have {dim} coordinate(s), got shape "
                         f"{np.shape(xi)}")
    return a, single


# What the raw call checks before the library sees its arguments. The
# library checks no size: every extent below keeps its writes inside the
# buffer the package hands it.

# The routines that leave a point number beyond their table alone without
# a message (the point and weight keep their values): the package refuses
# such a number rather than answer at the stale point.
IGNORED_POINTS = ("ebtr3", "ebtr6", "ebte4", "ebpy5")

# The quadrilaterals report no unknown option: they return 0 having written
# nothing. The options they answer:
QUAD_OPTIONS = (OPTION_SHAPE, OPTION_DERIV, OPTION_NODES, OPTION_FLAGS, OPTION_LOWER)

# A face has at most 8 nodes; option 3 on a face writes its 2 x nodes
# coordinates consecutively, option 5 at most 8 integers per face.
FACE_NODES_MAX = 8

# The largest buffer a raw call allocates, in doubles (1 GiB): larger
# extents come only from leading dimensions no result needs, and a lazily
# granted buffer that the routine zeroes would exhaust the machine.
BUFFER_MAX = 2 ** 27


def selected(info, iface):
    """What iface selects in a routine: "element", "face" or "edge"."""
    if info.dim == 1 or iface == 0 or (info.dim == 2 and iface > 0):
        return "element"
    return "face" if iface > 0 else "edge"


def rows_written(info, iopt, iface):
    """The rows an option writes into each column of res: a smaller
    leading dimension would lay the columns over each other."""
    selection = selected(info, iface)
    if iopt == OPTION_DERIV:
        return {"element": info.dim, "face": 2, "edge": 1}[selection]
    if iopt == OPTION_NODES and (info.dim == 2 or selection == "element"):
        return info.dim
    return 1


def extent(routine, iopt, iface, ncol, ldres):
    """How many doubles of res a call may write: the columns of the
    functions at leading dimension ldres, the zeroing of ldres*ncol entries
    (2D and 3D routines), and what some options write consecutively
    (integers, the lower sibling's values, a face's node coordinates and the
    face table)."""
    info = TABLE[routine]
    columns = ncol if ncol in info.extras else info.nodes
    reach = [1, ldres * (columns - 1) + rows_written(info, iopt, iface), info.nodes]
    if info.dim > 1:  # the bars do not read ncol
        reach += [ldres * ncol, ncol]
    if info.dim == 3:
        reach += [2 * FACE_NODES_MAX, FACE_NODES_MAX // 2 * info.faces]
    return max(reach)


@lru_cache(maxsize=None)
def _face_routine(name, face):
    """The routine that evaluates face ``face`` of a solid."""
    return FACE_ROUTINES[len(Element(name).face_table()[face - 1])]


# Option 7 of a quadratic solid on a face goes through its linear sibling,
# and so to the sibling's face routine.
LINEAR_SOLIDS = {"ebte10": "ebte4", "ebwe15": "ebwe6", "ebpy13": "ebpy5",
                 "ebhe20": "ebhe8"}


def _point_table(info, name, iopt, iface):
    """The routine whose point table ipt indexes for this selection."""
    selection = selected(info, iface)
    if selection == "element":
        return name
    if selection == "face" and iface <= info.faces:
        if iopt == OPTION_LOWER:
            name = LINEAR_SOLIDS.get(name, name)
        return _face_routine(name, iface)
    return None  # an edge (a bar, which reports) or a face the routine reports


def check_call(routine, iopt, iface, ncol, ldres, ipt):
    """Refuses, before the call, what the library would turn into a write
    outside res or a silent answer; what it reports itself (options, points,
    faces and edges out of range) is left to its report."""
    info = TABLE[routine]
    rows = rows_written(info, iopt, iface)
    if ldres < rows:
        raise ValueError(f"{routine}: ldres {ldres} is below the {rows} row(s) "
                         f"that option {iopt} writes into each column")
    if ncol < 0:
        raise ValueError(f"{routine}: ncol {ncol} is negative")
    if info.dim > 1 and ldres * ncol > INT_MAX:
        raise OverflowError(f"{routine}: ldres*ncol = {ldres * ncol} does not fit "
                            "the routine's 32-bit count")
    if routine in ("ebqu4", "ebqu8", "ebqu9") and iopt not in QUAD_OPTIONS:
        raise ValueError(f"{routine} answers options "
                         + ", ".join(str(o) for o in QUAD_OPTIONS)
                         + f" and reports no other: option {iopt} would return "
                         "nothing")
    table = _point_table(info, routine, iopt, iface) if ipt != 0 else None
    if table in IGNORED_POINTS:
        rows = TABLE[table].rules[-1][1]
        if not 1 <= ipt <= rows:
            raise ValueError(f"{routine}: point {ipt} lies outside the rows 1..{rows} "
                             f"of {table}'s table, which would ignore it")


def coordinates(xi):
    """The natural coordinates of a raw call: up to 3 real numbers."""
    x = real_array(xi, "xi").ravel()
    if x.size > 3:
        raise ValueError(f"xi has {x.size} coordinates; an element has at most 3")
    return x


class _Call:
    """Argument storage of one routine call (all passed by address)."""

    def __init__(self, routine, size):
        self.routine = routine
        self.iopt = ctypes.c_int()
        self.iface = ctypes.c_int()
        self.ncol = ctypes.c_int()
        self.ldres = ctypes.c_int()
        self.ipt = ctypes.c_int()
        self.xi = (ctypes.c_double * 3)()
        self.wgt = ctypes.c_double()
        self.res = np.zeros(size, dtype=np.float64)

    def run(self, iopt, iface, ncol, ldres, ipt, xi, report):
        self.iopt.value = c_int_value(iopt, "iopt")
        self.iface.value = c_int_value(iface, "iface")
        self.ncol.value = c_int_value(ncol, "ncol")
        self.ldres.value = c_int_value(ldres, "ldres")
        self.ipt.value = c_int_value(ipt, "ipt")
        for k in range(3):
            self.xi[k] = xi[k] if k < len(xi) else 0.0
        routine = element_routines[self.routine]
        status = routine(ctypes.byref(self.iopt), ctypes.byref(self.iface),
                         ctypes.byref(self.ncol), ctypes.byref(self.ldres),
                         ctypes.byref(self.ipt), self.xi, ctypes.byref(self.wgt),
                         self.res.ctypes.data_as(ctypes.c_void_p), report.errctx)
        report.raise_pending()
        return status


def call(routine, iopt, iface=0, ncol=1, ldres=1, ipt=0, xi=(), on_error=None,
         size=None):
    """One raw call of an element routine. Returns (res, ipt, xi, wgt) with
    res the flat result array of ``size`` doubles (by default as many as
    the call may write); raises ZunvekError on status 1. ``on_error`` may
    answer a report with a corrected value (see Report); an exception it
    raises comes out of this call unchanged.

    Checked before the call: the integers are C ints (TypeError,
    OverflowError), xi holds up to 3 real numbers, ldres covers the rows
    the option writes, ncol is not negative, ``size`` holds everything the
    call may write, and no point number or option is passed that the
    routine would ignore without a report (ValueError)."""
    if routine not in TABLE:
        raise ValueError(f"no element routine {routine!r}")
    iopt, iface, ncol, ldres, ipt = (
        c_int_value(v, n) for v, n in ((iopt, "iopt"), (iface, "iface"),
                                       (ncol, "ncol"), (ldres, "ldres"), (ipt, "ipt")))
    xi = coordinates(xi)
    check_call(routine, iopt, iface, ncol, ldres, ipt)
    needed = extent(routine, iopt, iface, ncol, ldres)
    if size is None:
        size = needed
    size = c_int_value(size, "size")
    if size < needed:
        raise ValueError(f"{routine}: size {size} is below the {needed} entries "
                         f"that option {iopt} may write with ncol {ncol} and "
                         f"ldres {ldres}")
    if size > BUFFER_MAX:
        raise ValueError(f"{routine}: a result of {size} doubles exceeds the "
                         f"{BUFFER_MAX} a call allocates")
    report = Report(on_error)
    c = _Call(routine, size)
    if c.run(iopt, iface, ncol, ldres, ipt, xi, report) == ABORT:
        raise ZunvekError(routine, report.message, report.value,
                          f"option {iopt}, iface {iface}, point {ipt}")
    return c.res, c.ipt.value, np.array(c.xi[:]), c.wgt.value


class Element:
    """One reference element, e.g. ``element("ebhe20")``."""

    def __init__(self, name):
        if name not in TABLE:
            raise ValueError(f"no element routine {name!r}; the routines are "
                             + ", ".join(NAMES))
        self.name = name
        self.info = TABLE[name]
        self.cell = self.info.cell
        self.dim = self.info.dim
        self.nnodes = self.info.nodes
        self.title = self.info.title

    def __repr__(self):
        return f"zunvek.element({self.name!r})"

    # ---------------------------------------------------------------- nodes
    def nodes(self):
        """Natural coordinates of the nodes (option 3): nodes x dim."""
        res, _, _, _ = call(self.name, OPTION_NODES, 0, self.nnodes, self.dim)
        return res[: self.dim * self.nnodes].reshape(self.nnodes, self.dim).copy()

    # ---------------------------------------------------------------- rules
    def rules(self):
        """The built-in point tables, rule by rule (zero-weight rows are
        sampling points and form groups of their own)."""
        return [self.rule(k) for k in range(1, len(self.info.rules) + 1)]

    def rule(self, k):
        """Rule k (from 1): its table rows, points (n x dim) and weights."""
        if not 1 <= k <= len(self.info.rules):
            raise ValueError(f"{self.name} has rules 1..{len(self.info.rules)}")
        first, last = self.info.rules[k - 1]
        points, weights = [], []
        for row in range(first, last + 1):
            x, w = self.point(row)
            points.append(x)
            weights.append(w)
        return Rule(k, (first, last), np.array(points), np.array(weights),
                    DEGREES[self.name][k - 1])

    def point(self, row):
        """Row ``row`` of the built-in point table: (xi, weight)."""
        rows = self.info.rules[-1][1]
        if not 1 <= row <= rows:
            # some routines ignore such a row silently: no guessing here
            raise ValueError(f"{self.name} has table rows 1..{rows}")
        _, _, xi, wgt = call(self.name, OPTION_SHAPE, 0, self.nnodes, 1, row,
                             (0.0, 0.0, 0.0))
        return xi[: self.dim], wgt

    # ------------------------------------------------------------ functions
    def _evaluate(self, option, xi, iface, ncol, rows, ldres, count):
        pts, single = _points(xi, len_of(self, iface))
        out = np.empty((pts.shape[0], rows, count))
        c = _Call(self.name, extent(self.name, option, iface, ncol, ldres))
        report = Report()
        for n, x in enumerate(pts):
            if c.run(option, iface, ncol, ldres, 0, x, report) == ABORT:
                raise ZunvekError(self.name, report.message, report.value,
                                  f"option {option}, iface {iface}")
            out[n] = c.res[: ldres * count].reshape(count, ldres).T[:rows]
        return out, single

    def _values(self, option, xi, iface, ncol, ldres, count):
        """One value per function (options 1, 4, 7): count values at one
        point, points x count for an array of points."""
        out, single = self._evaluate(option, xi, iface, ncol, 1, ldres, count)
        out = out[:, 0, :]
        return out[0] if single else out

    def shape(self, xi, ncol=None):
        """Shape functions (option 1) at one point (-> functions) or an array
        of points (-> points x functions). ``ncol`` adds the extra functions
        of ebqu4, ebwe6 and ebhe8."""
        ncol = self._ncol(ncol)
        return self._values(OPTION_SHAPE, xi, 0, ncol, 1, ncol)

    def derivatives(self, xi, ncol=None):
        """Natural derivatives (option 2): dim x functions at one point,
        points x dim x functions for an array of points."""
        ncol = self._ncol(ncol)
        out, single = self._evaluate(OPTION_DERIV, xi, 0, ncol, self.dim, self.dim,
                                     ncol)
        return out[0] if single else out

    def lower_order(self, xi):
        """Shape functions of the next lower interpolation (option 7)."""
        count = self.info.lower
        if count is None:
            raise ZunvekError(self.name, "no lower-order functions")
        return self._values(OPTION_LOWER, xi, 0, self.nnodes, 1, count)

    def extrapolation(self, xi):
        """Gauss-point interpolation functions (option 4; ebwe15, ebhe20)."""
        count = self.info.extrap
        if not count:
            raise ZunvekError(self.name, "no Gauss-point interpolation")
        return self._values(OPTION_EXTRAP, xi, 0, self.nnodes, 1, count)

    def _ncol(self, ncol):
        if ncol is None:
            return self.nnodes
        if ncol != self.nnodes and ncol not in self.info.extras:
            raise ValueError(f"{self.name}: ncol is {self.nnodes}"
                             + "".join(f" or {n}" for n in self.info.extras))
        return ncol

    # ---------------------------------------------------------- faces/edges
    def face_table(self):
        """Option 5: the face-node table, one tuple of node numbers (from 1)
        per face; the zeros that pad the triangles of a mixed table are
        dropped."""
        if self.dim != 3:
            raise ZunvekError(self.name, "no face table")
        res, per_face, _, _ = call(self.name, OPTION_FACES, 0, 1, 2)
        ints = res.view(np.int32)[: self.info.faces * per_face]
        rows = ints.reshape(self.info.faces, per_face)
        return [tuple(int(n) for n in row if n != 0) for row in rows]

    def face(self, k):
        """Face k (from 1) of a solid, evaluated through the element."""
        if self.dim != 3 or not 1 <= k <= self.info.faces:
            raise ValueError(f"{self.name} has faces 1..{self.info.faces}")
        return Side(self, k)

    def edge(self, k):
        """Edge k (from 1) of a 2D or 3D element."""
        if not 1 <= k <= self.info.edges:
            raise ValueError(f"{self.name} has edges 1..{self.info.edges}")
        return Side(self, -k)

    def faces(self):
        return [self.face(k) for k in range(1, self.info.faces + 1)]

    def edges(self):
        return [self.edge(k) for k in range(1, self.info.edges + 1)]

    def flags(self):
        """Option 6: the integer flags (all zero)."""
        res, _, _, _ = call(self.name, OPTION_FLAGS, 0, self.nnodes, 1)
        return res.view(np.int32)[: self.nnodes].copy()


def len_of(element, iface):
    """Number of coordinates of the point for the element (iface 0), a face
    (iface > 0, 2) or an edge (iface < 0, 1)."""
    if iface == 0:
        return element.dim
    return 2 if iface > 0 else 1


class Side:
    """A face (number > 0) or an edge (number < 0, as the library's iface)
    evaluated through its element: values land in the element's columns."""

    def __init__(self, element, iface):
        self.element = element
        self.iface = iface
        self.dim = len_of(element, iface)

    def __repr__(self):
        kind = "face" if self.iface > 0 else "edge"
        return f"{self.element!r}.{kind}({abs(self.iface)})"

    def shape(self, xi):
        """Element-wide values (points x element nodes), nonzero only in the
        columns of this side's nodes."""
        e = self.element
        return e._values(OPTION_SHAPE, xi, self.iface, e.nnodes, e.dim, e.nnodes)

    def derivatives(self, xi):
        """Derivatives in the side's own coordinates: side dim x element
        nodes (points x side dim x element nodes for an array)."""
        e = self.element
        out, single = e._evaluate(OPTION_DERIV, xi, self.iface, e.nnodes, self.dim,
                                  e.dim, e.nnodes)
        return out[0] if single else out

    @property
    def routine(self):
        """The routine that evaluates this side."""
        count = len(self.nodes)
        return (FACE_ROUTINES if self.iface > 0 else EDGE_ROUTINES)[count]

    @property
    def nodes(self):
        """The element's node numbers (from 1) of this side, in the order of
        the side routine's own nodes, as the evaluation places them: node k
        of the side routine is where the k-th of these is 1."""
        return _side_nodes(self.element.name, self.iface)


_side_cache = {}


def _side_nodes(name, iface):
    key = (name, iface)
    if key not in _side_cache:
        e = Element(name)
        # Which lower routine evaluates the side: try the candidates of the
        # side's kind and take the first whose nodes each give a unit column.
        candidates = FACE_ROUTINES if iface > 0 else EDGE_ROUTINES
        found = None
        for routine in candidates.values():
            local = Element(routine).nodes()
            try:
                values = Side(e, iface).shape(local)
            except ZunvekError:
                continue
            columns = []
            for row in values:
                hits = np.flatnonzero(np.abs(row - 1.0) < 1e-12)
                if len(hits) != 1 or np.abs(row).sum() > 1.0 + 1e-12:
                    break
                columns.append(int(hits[0]) + 1)
            else:
                # a lower routine's nodes are a subset of a higher one's
                # (the bar's ends, the quad's corners): take the largest.
                if found is None or len(columns) > len(found):
                    found = columns
        _side_cache[key] = tuple(found)
    return _side_cache[key]


def element(name):
    """The element of routine ``name`` (``"ebba2"`` ... ``"ebhe20"``)."""
    return Element(name)


def all_elements():
    return [Element(name) for name in NAMES]
