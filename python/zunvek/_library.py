"""Loading the two shared libraries and calling the element routines with a
per-call error handler.

The element library is looked for, in this order, in the directory named by
the environment variable ZUNVEK_LIBRARY_DIR, in the directory the build tree
or the installed tree recorded in ``_location.py``, and finally under its
SONAME through the dynamic linker's own search (LD_LIBRARY_PATH, the system
cache). The kernel is found by the element library itself (its RUNPATH).
"""

import ctypes
import os

ELEMENT_LIBRARY = "libZUNVekElemShared.so.1"

DONE = 0
ABORT = 1


class ZunvekError(RuntimeError):
    """A routine reported an invalid argument or stopped with status 1.

    ``message`` is the library's own text (None when the routine returned 1
    without a report), ``value`` the offending value it reported, ``routine``
    the routine's name.
    """

    def __init__(self, routine, message=None, value=None, detail=None):
        self.routine = routine
        self.message = message
        self.value = value
        if message is not None:
            text = f"{routine}: {message} (value {value})"
        else:
            text = f"{routine}: returned {ABORT} without a report"
        if detail:
            text += f" [{detail}]"
        super().__init__(text)


def _candidate_paths():
    directory = os.environ.get("ZUNVEK_LIBRARY_DIR")
    if directory:
        yield os.path.join(directory, ELEMENT_LIBRARY)
    try:
        from . import _location
    except ImportError:
        _location = None
    if _location is not None:
        recorded = _location.LIBRARY_DIR
        if not os.path.isabs(recorded):
            recorded = os.path.join(os.path.dirname(__file__), recorded)
        yield os.path.join(os.path.normpath(recorded), ELEMENT_LIBRARY)
    yield ELEMENT_LIBRARY


def _load():
    tried = []
    for path in _candidate_paths():
        if os.path.sep in path and not os.path.exists(path):
            tried.append(path + " (missing)")
            continue
        try:
            return ctypes.CDLL(path), path
        except OSError as error:
            tried.append(f"{path} ({error})")
    raise ImportError("zunvek: the element library was not found; set "
                      "ZUNVEK_LIBRARY_DIR to the directory holding "
                      f"{ELEMENT_LIBRARY}. Tried: " + "; ".join(tried))


lib, library_path = _load()

c_int_p = ctypes.POINTER(ctypes.c_int)
c_double_p = ctypes.POINTER(ctypes.c_double)


class ErrorHandler(ctypes.Structure):
    """The kernel's zunvek_error_handler: handle(self, value, text, length)."""


HANDLE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ErrorHandler), c_int_p,
                          ctypes.c_void_p, ctypes.c_int)
ErrorHandler._fields_ = [("handle", HANDLE), ("user", ctypes.c_void_p)]


class Report:
    """One call's error handler. The first report is kept and the call
    stopped (answer 1), so nothing is printed and nothing aborts the
    interpreter. ``on_error(message, value)`` may answer instead: a
    replacement value to go on with, or None to stop."""

    def __init__(self, on_error=None):
        self.message = None
        self.value = None
        self._on_error = on_error
        self._handle = HANDLE(self._report)  # kept alive with the report
        self.handler = ErrorHandler(self._handle, None)

    def _report(self, _self, value, text, length):
        try:
            message = ctypes.string_at(text, length).decode("ascii", "replace")
            if self.message is None:
                self.message, self.value = message, value[0]
            if self._on_error is not None:
                replacement = self._on_error(message, value[0])
                if replacement is not None:
                    value[0] = int(replacement)
                    return 0
        except BaseException:  # nothing may unwind through the C frames
            pass
        return 1

    @property
    def errctx(self):
        return ctypes.cast(ctypes.pointer(self.handler), ctypes.c_void_p)


def _declare_element(name):
    routine = getattr(lib, name)
    routine.restype = ctypes.c_int
    routine.argtypes = [c_int_p, c_int_p, c_int_p, c_int_p, c_int_p,
                        c_double_p, c_double_p, ctypes.c_void_p, ctypes.c_void_p]
    return routine


ELEMENT_ROUTINES = ("ebba2", "ebba3", "ebtr3", "ebtr6", "ebqu4", "ebqu8", "ebqu9",
                    "ebte4", "ebte10", "ebwe6", "ebwe15", "ebpy5", "ebpy13",
                    "ebhe8", "ebhe20")
element_routines = {name: _declare_element(name) for name in ELEMENT_ROUTINES}


def declare(name, restype, *argtypes):
    routine = getattr(lib, name)
    routine.restype = restype
    routine.argtypes = list(argtypes)
    return routine


# The arguments of a declared routine: NumPy arrays by their data, integers
# by address.
def ptr(a):
    return a.ctypes.data_as(c_double_p)


def iptr(a):
    return a.ctypes.data_as(c_int_p)


def ref(n):
    return ctypes.byref(ctypes.c_int(int(n)))
