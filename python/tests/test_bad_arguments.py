"""Bad arguments from Python: each must raise, none may crash the
interpreter, write outside a buffer or answer silently wrong.

The table runs in a child interpreter, so that a crash is a failed case
and not a dead test run: after a crash the child is started again at the
next case. Every case states the exception it must raise."""

import json
import subprocess
import sys

import numpy as np
import pytest

import zunvek
from zunvek._library import Report
from zunvek.elements import IGNORED_POINTS, QUAD_OPTIONS, TABLE, _Call, extent

# Names every case may use.
PRELUDE = """
import numpy as np
import zunvek
from zunvek import call

class Stop(Exception):
    pass

hex8, hex20, quad8 = (zunvek.element(n) for n in ("ebhe8", "ebhe20", "ebqu8"))
x3 = [0.1, 0.2, 0.3]
coor8 = np.tile(hex8.nodes().T, (2, 1, 1)) * 1.5
coor20 = np.tile(hex20.nodes().T, (2, 1, 1))
dnat8, dnat20 = hex8.derivatives(x3), hex20.derivatives(x3)
shell = np.tile(np.r_[quad8.nodes().T, np.zeros((1, 8))], (2, 1, 1))
sdnat = quad8.derivatives([0.2, 0.3])
eye = np.tile(np.eye(3), (2, 1, 1))
points = np.random.default_rng(1).uniform(-1, 1, (4, 3))

def stopping(error):
    def on_error(message, value):
        raise error
    return on_error

def unchanged(error, run):
    # the very exception on_error raised comes out of the call
    try:
        run(stopping(error))
    except BaseException as caught:
        assert caught is error, caught
        raise

def answering(value):
    return lambda message, reported: value
"""

CASES = [
    # name, expression, exception it must raise
    # -- buffers sized or indexed by ldres, ncol and size
    ("ldres larger than the buffer it sizes",
     'call("ebhe20", 1, ncol=20, ldres=50, size=64)', "ValueError"),
    ("negative ldres", 'call("ebhe20", 1, ncol=20, ldres=-5)', "ValueError"),
    ("negative ldres, bar", 'call("ebba3", 1, ldres=-1)', "ValueError"),
    ("zero ldres", 'call("ebhe20", 2, ncol=20, ldres=0)', "ValueError"),
    ("ldres below the derivatives' rows", 'call("ebhe20", 2, ncol=20, ldres=2)',
     "ValueError"),
    ("ldres below a face's two rows", 'call("ebhe20", 2, iface=1, ncol=20, ldres=1)',
     "ValueError"),
    ("ldres below the nodes' rows", 'call("ebtr6", 3, ncol=6, ldres=1)', "ValueError"),
    ("size below the values", 'call("ebhe20", 1, ncol=20, ldres=1, size=19)',
     "ValueError"),
    ("size below the zeroing of ldres*ncol",
     'call("ebhe20", 1, iface=1, ncol=20, ldres=3, size=59)', "ValueError"),
    ("size below the extra functions", 'call("ebqu4", 1, ncol=8, ldres=2, size=10)',
     "ValueError"),
    ("size below option 7's sibling values",
     'call("ebhe20", 7, ncol=11, ldres=1, size=20)', "ValueError"),
    ("negative size", 'call("ebba2", 1, size=-1)', "ValueError"),
    ("size not an integer", 'call("ebba2", 1, size=64.0)', "TypeError"),
    ("negative ncol", 'call("ebqu4", 1, ncol=-1)', "ValueError"),
    ("ldres*ncol beyond a C int", 'call("ebhe20", 1, ncol=2**16, ldres=2**16)',
     "OverflowError"),
    ("a buffer of gigabytes", 'call("ebhe20", 1, ncol=20, ldres=2**26)', "ValueError"),
    # -- integers that a C int does not hold (ctypes would keep the low bits)
    ("ipt 2^32 (would be 0)", 'call("ebhe20", 1, ncol=20, ipt=2**32)', "OverflowError"),
    ("ipt 2^32 + 1 (would be 1)", 'call("ebhe20", 1, ncol=20, ipt=2**32 + 1)',
     "OverflowError"),
    ("ipt below INT_MIN", 'call("ebba2", 1, ipt=-2**31 - 1)', "OverflowError"),
    ("iopt 2^32 + 1", 'call("ebhe20", 2**32 + 1, ncol=20)', "OverflowError"),
    ("iface 2^32 - 1 (would be -1)", 'call("ebhe8", 1, iface=2**32 - 1, ncol=8)',
     "OverflowError"),
    ("ncol 2^32 + 20", 'call("ebhe20", 1, ncol=2**32 + 20)', "OverflowError"),
    ("ldres as a NumPy int64 of 2^33 + 1",
     'call("ebhe20", 1, ncol=20, ldres=np.int64(2**33 + 1))', "OverflowError"),
    ("iopt a float", 'call("ebhe20", 1.0, ncol=20)', "TypeError"),
    ("iopt 1.5", 'call("ebhe20", 1.5, ncol=20)', "TypeError"),
    ("ipt a string", 'call("ebhe20", 1, ncol=20, ipt="1")', "TypeError"),
    # -- values the routine would ignore without a report
    ("ebtr3 point beyond its table", 'call("ebtr3", 1, ncol=3, ipt=11)', "ValueError"),
    ("ebtr6 negative point", 'call("ebtr6", 1, ncol=6, ipt=-1)', "ValueError"),
    ("ebte4 point beyond its table", 'call("ebte4", 1, ncol=4, ipt=12)', "ValueError"),
    ("ebpy5 point beyond its table", 'call("ebpy5", 2, ncol=5, ldres=3, ipt=12)',
     "ValueError"),
    ("a triangle face's point beyond the triangle's table",
     'call("ebwe6", 1, iface=1, ncol=6, ldres=3, ipt=11)', "ValueError"),
    ("option 7 on a face: the linear sibling's triangle table",
     'call("ebte10", 7, iface=1, ncol=10, ldres=3, ipt=15)', "ValueError"),
    ("quadrilateral option 9", 'call("ebqu4", 9, ncol=4)', "ValueError"),
    ("quadrilateral option 4", 'call("ebqu8", 4, ncol=8)', "ValueError"),
    ("quadrilateral option 0", 'call("ebqu9", 0, ncol=9)', "ValueError"),
    # -- values the library reports or stops at itself
    ("bar point beyond its table", 'call("ebba2", 1, ipt=4)', "ZunvekError"),
    ("ebhe20 point beyond its table", 'call("ebhe20", 1, ncol=20, ipt=51)',
     "ZunvekError"),
    ("ebhe8 face 13", 'call("ebhe8", 1, iface=13, ncol=8)', "ZunvekError"),
    ("ebqu4 edge 5", 'call("ebqu4", 1, iface=-5, ncol=4)', "ZunvekError"),
    ("ebtr3 edge -2^31", 'call("ebtr3", 1, iface=-2**31, ncol=3)', "ZunvekError"),
    ("ebte10 option 8", 'call("ebte10", 8, ncol=10)', "ZunvekError"),
    # -- coordinates and routine names of a raw call
    ("xi of four coordinates", 'call("ebhe8", 1, ncol=8, xi=(0.1, 0.2, 0.3, 0.4))',
     "ValueError"),
    ("complex xi", 'call("ebhe8", 1, ncol=8, xi=(0.1 + 1j, 0.2, 0.3))', "TypeError"),
    ("xi of objects", 'call("ebhe8", 1, ncol=8, xi=(None, 0.2, 0.3))', "TypeError"),
    ("unknown routine", 'call("ebhe27", 1)', "ValueError"),
    ("on_error not callable", 'call("ebba2", 1, ipt=4, on_error=1)', "TypeError"),
    # -- exceptions of on_error come out unchanged after the library returned
    ("KeyboardInterrupt in on_error",
     'unchanged(KeyboardInterrupt(), lambda f: call("ebba2", 1, ipt=7, on_error=f))',
     "KeyboardInterrupt"),
    ("SystemExit in on_error",
     'unchanged(SystemExit(3), lambda f: call("ebhe20", 9, ncol=20, on_error=f))',
     "SystemExit"),
    ("an exception of the user's in on_error",
     'unchanged(Stop(), lambda f: call("ebte4", 1, iface=7, ncol=4, on_error=f))',
     "Stop"),
    ("on_error answering 2^32 + 1 (would be 1)",
     'call("ebba2", 1, ipt=7, on_error=answering(2**32 + 1))', "OverflowError"),
    ("on_error answering 1.5", 'call("ebba2", 1, ipt=7, on_error=answering(1.5))',
     "TypeError"),
    ("on_error answering a string",
     'call("ebba2", 1, ipt=7, on_error=answering("1"))', "TypeError"),
    # -- element objects
    ("complex points", "hex8.shape([0.1 + 1j, 0.2, 0.3])", "TypeError"),
    ("points of objects", "hex8.derivatives([None, 0.2, 0.3])", "TypeError"),
    ("points of strings", 'hex8.shape(["0.1", "0.2", "0.3"])', "TypeError"),
    ("a point row of 2^32", "hex8.point(2**32)", "ValueError"),
    ("ncol of 2^32 + 8", "hex8.shape(x3, ncol=2**32 + 8)", "ValueError"),
    # -- block routines: types
    ("complex coor", "zunvek.jacobians(coor8 + 1j, dnat8)", "TypeError"),
    ("coor of objects", "zunvek.global_derivatives(coor8.astype(object), dnat8)",
     "TypeError"),
    ("complex dnat", "zunvek.global_derivatives(coor8, dnat8 * (1 + 1j))", "TypeError"),
    ("complex shp", "zunvek.positions(coor8, hex8.shape(x3) + 0j)", "TypeError"),
    ("complex matrices to invert", "zunvek.invert(eye * 1j)", "TypeError"),
    ("matrices of strings to invert", 'zunvek.invert([["1"]])', "TypeError"),
    # -- block routines: ndim and shapes
    ("dnat of 4 rows (would answer zeros)",
     "zunvek.global_derivatives(coor8, np.ones((4, 8)))", "ValueError"),
    ("dnat of 4 rows to jacobians", "zunvek.jacobians(coor8, np.ones((4, 8)))",
     "ValueError"),
    ("dnat of 4 rows to inverse_jacobians",
     "zunvek.inverse_jacobians(coor8, np.ones((4, 8)))", "ValueError"),
    ("dnat of 0 rows", "zunvek.jacobians(coor8, np.ones((0, 8)))", "ValueError"),
    ("dnat of 4 dimensions", "zunvek.jacobians(coor8, np.ones((2, 2, 3, 8)))",
     "ValueError"),
    ("coor of 8 nodes, dnat of 20 functions",
     "zunvek.global_derivatives(coor8, dnat20)", "ValueError"),
    ("coor of 20 nodes, dnat of 8 functions", "zunvek.jacobians(coor20, dnat8)",
     "ValueError"),
    ("coor of 8 nodes, shp of 20 values", "zunvek.positions(coor8, hex20.shape(x3))",
     "ValueError"),
    ("coor of 2 coordinates", "zunvek.jacobians(coor8[:, :2], dnat8)", "ValueError"),
    ("nfun beyond dnat", "zunvek.global_derivatives(coor8, dnat8, 9)", "ValueError"),
    ("negative nfun", "zunvek.global_derivatives(coor8, dnat8, -1)", "ValueError"),
    ("nfun of 2^32", "zunvek.global_derivatives(coor8, dnat8, 2**32)", "OverflowError"),
    ("nfun a float", "zunvek.global_derivatives(coor8, dnat8, 8.0)", "TypeError"),
    ("matrices of order 10", "zunvek.invert(np.ones((2, 10, 10)))", "ValueError"),
    ("matrices not square", "zunvek.invert(np.ones((2, 3, 2)))", "ValueError"),
    # -- surfaces
    ("surface dnat of 1 row", "zunvek.normals(shell, sdnat[:1])", "ValueError"),
    ("surface dnat of 4 rows", "zunvek.frames(shell, np.ones((4, 8)))", "ValueError"),
    ("complex surface coor", "zunvek.normals(shell * 1j, sdnat)", "TypeError"),
    ("surface coor of 8 nodes, dnat of 9 functions",
     "zunvek.normals(shell, np.ones((2, 9)))", "ValueError"),
    ("float flags", "zunvek.flagged_normals(shell, sdnat, [0.5, 1.0])", "TypeError"),
    ("flags beyond 32 bits", "zunvek.flagged_normals(shell, sdnat, [2**40, 0])",
     "OverflowError"),
    ("flags of the wrong count", "zunvek.flagged_normals(shell, sdnat, [0, 0, 0])",
     "ValueError"),
    ("fref of the wrong shape", "zunvek.transport_frames(shell, sdnat, eye[:1])",
     "ValueError"),
    ("complex fref", "zunvek.transport_frames(shell, sdnat, eye + 0j)", "TypeError"),
    ("fref at other points than dnat",
     "zunvek.transport_frames(shell, quad8.derivatives(points[:3, :2]), "
     "np.stack([eye] * 2))", "ValueError"),
    ("complex frame", "zunvek.in_plane_components(shell, eye * 1j)", "TypeError"),
    ("frame of the wrong shape", "zunvek.in_plane_components(shell, eye[:, :2])",
     "ValueError"),
    ("unit vectors with shp of 10 values",
     "zunvek.unit_vectors(shell, np.ones(10) / 10)", "ValueError"),
    # -- the averaging constraint
    ("complex points of a constraint", "zunvek.averaging_constraint(points * 1j)",
     "TypeError"),
    ("float release flags",
     "zunvek.constraint_equations(points, release=[[0, 0.5, 0, 0, 0, 0]])", "TypeError"),
    ("release flags beyond 32 bits",
     "zunvek.constraint_equations(points, release=[[0, 2**40, 0, 0, 0, 0]])",
     "OverflowError"),
    ("complex weights", "zunvek.constraint_equations(points, weights=[[1j] * 3])",
     "TypeError"),
    ("complex rigid-fit matrices", "zunvek.rigid_fit(np.ones((7, 6)) * 1j, "
     "np.ones((7, 6)))", "TypeError"),
    ("equations of no point", "zunvek.solved_form(np.ones((0, 6, 6)))", "ValueError"),
]

# The child: runs the cases from argv[1] on, one JSON line per case.
CHILD = r"""
import json, sys, traceback, warnings
warnings.simplefilter("error")  # a warning (a dropped imaginary part) is no answer
cases = json.load(sys.stdin)
scope = {}
exec(cases["prelude"], scope)
for index in range(int(sys.argv[1]), len(cases["expressions"])):
    try:
        eval(cases["expressions"][index], scope)
        raised = "nothing"
    except BaseException as error:
        raised = type(error).__name__
    print(json.dumps({"case": index, "raised": raised}), flush=True)
"""


def run_table(expressions):
    """{case: name of what it raised, or how the child died}."""
    outcomes, start, errors = {}, 0, []
    cases = json.dumps({"prelude": PRELUDE, "expressions": expressions})
    while start < len(expressions):
        child = subprocess.run([sys.executable, "-c", CHILD, str(start)], input=cases,
                               capture_output=True, text=True, timeout=240)
        for line in child.stdout.splitlines():
            report = json.loads(line)
            outcomes[report["case"]] = report["raised"]
        if child.stderr:
            errors.append(child.stderr)
        if child.returncode == 0:
            break
        crashed = max([k for k in outcomes if k >= start], default=start - 1) + 1
        death = f"a crash of the interpreter (exit {child.returncode})"
        if crashed == len(expressions):  # at exit: a heap damaged on the way
            errors.append(death)
        outcomes[crashed] = death
        start = crashed + 1
    return outcomes, errors


@pytest.fixture(scope="module")
def table():
    return run_table([expression for _, expression, _ in CASES])


@pytest.mark.parametrize("case", range(len(CASES)), ids=[c[0] for c in CASES])
def test_each_bad_argument_raises(table, case):
    outcomes, _ = table
    _, expression, expected = CASES[case]
    assert outcomes.get(case) == expected, expression


def test_the_table_prints_nothing(table):
    """No warning, no ctypes report of a swallowed callback exception."""
    _, errors = table
    assert errors == []


def test_names_in_the_table_are_distinct():
    assert len({c[0] for c in CASES}) == len(CASES)


# ---------------------------------------------------------------------------
# The extents behind the buffer checks, against what the routines write.

SENTINEL = -7.25e300


def selections(info):
    """iface values: the element, every face and edge, and for a 2D
    routine a positive value (the element as well)."""
    values = [0] + list(range(1, info.faces + 1)) + [-k for k in range(1, info.edges + 1)]
    return values + ([1] if info.dim == 2 else [])


def column_counts(info):
    return sorted({0, 1, info.nodes, info.nodes + 3, *info.extras})


def test_no_routine_writes_beyond_the_extent_the_package_allocates():
    """Every routine, option (an invalid one included), selection and
    column count, at the smallest leading dimension allowed and larger:
    nothing is written past extent(), the size a raw call allocates."""
    spare = 64
    for name, info in TABLE.items():
        for iopt in range(0, 9):
            for iface in selections(info):
                for ncol in column_counts(info):
                    rows = zunvek.elements.rows_written(info, iopt, iface)
                    for ldres in sorted({rows, 2, rows + 2}):
                        size = extent(name, iopt, iface, ncol, ldres)
                        c = _Call(name, size + spare)
                        c.res[:] = SENTINEL
                        c.run(iopt, iface, ncol, ldres, 0, (0.1, 0.2, 0.3), Report())
                        written = np.flatnonzero(c.res != SENTINEL)
                        assert written.size == 0 or written[-1] < size, \
                            (name, iopt, iface, ncol, ldres, written[-1], size)


def silent(name, iopt, ipt):
    """Whether the routine returns 0 without a report (at the element)."""
    info = TABLE[name]
    report = Report()
    c = _Call(name, extent(name, iopt, 0, info.nodes, 3))
    return c.run(iopt, 0, info.nodes, 3, ipt, (0.1, 0.2, 0.3), report) == 0 \
        and report.message is None


def test_the_package_refuses_exactly_what_the_library_lets_pass_silently():
    """A point beyond the table and an unknown option: the routines the
    package refuses them for are exactly those that neither report nor stop."""
    ignoring = {name for name, info in TABLE.items()
                if silent(name, 1, info.rules[-1][1] + 1) and silent(name, 1, -1)}
    assert ignoring == set(IGNORED_POINTS)
    quiet = {name for name in TABLE if silent(name, 9, 0)}
    assert quiet == {"ebqu4", "ebqu8", "ebqu9"}
    # and the options the package lets through are those they answer
    for name in quiet:
        answered = []
        for iopt in range(0, 9):
            c = _Call(name, 64)
            c.res[:] = SENTINEL
            c.run(iopt, 0, TABLE[name].nodes, 2, 0, (0.1, 0.2), Report())
            if (c.res != SENTINEL).any():
                answered.append(iopt)
        assert answered == list(QUAD_OPTIONS), name


def test_a_callback_that_corrects_within_a_c_int_goes_on():
    _, ipt, xi, _ = zunvek.call("ebba2", 1, ipt=7, on_error=lambda m, v: np.int64(2))
    assert (ipt, xi[0]) == (2, -0.5773502691896258)
