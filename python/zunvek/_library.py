"""Loading the two shared libraries and calling the element routines with a
per-call error handler.

The element library is looked for, in this order, in the directory named by
the environment variable ZUNVEK_LIBRARY_DIR, in the directory the build tree
or the installed tree recorded in ``_location.py``, and finally under its
SONAME through the dynamic linker's own search (LD_LIBRARY_PATH, the system
cache). The kernel is found by the element library itself (its RUNPATH).
"""

import ctypes
import operator
import os

import numpy as np

ELEMENT_LIBRARY = "libZUNVekElemShared.so.1"

DONE = 0
ABORT = 1

# The library's integers are 32-bit C ints: a larger Python integer would
# be cut to its low bits by ctypes without a word.
INT_MIN = -2 ** 31
INT_MAX = 2 ** 31 - 1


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
    replacement value to go on with (an integer within a C int), or None to
    stop. Nothing may unwind through the library's frames: an exception of
    ``on_error`` (KeyboardInterrupt included) stops the call and is raised
    again, unchanged, by ``raise_pending`` once the library has returned."""

    def __init__(self, on_error=None):
        if on_error is not None and not callable(on_error):
            raise TypeError(f"on_error must be callable, got {type(on_error).__name__}")
        self.message = None
        self.value = None
        self.pending = None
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
                    value[0] = c_int_value(replacement, "the value on_error returned")
                    return 0
        except BaseException as error:  # raised again after the call
            if self.pending is None:
                self.pending = error
        return 1

    def raise_pending(self):
        """Raises the exception that on_error raised during the call, if any."""
        error, self.pending = self.pending, None
        if error is not None:
            raise error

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


def ref(n, name="a size"):
    return ctypes.byref(ctypes.c_int(c_int_value(n, name)))


# Checks of the arguments before they reach the library, which checks none
# of sizes and types itself.
def c_int_value(value, name):
    """value as a Python int that a C int holds: TypeError for anything but
    an integer (a float is not truncated), OverflowError beyond 32 bits."""
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, got "
                        f"{type(value).__name__}") from None
    if not INT_MIN <= number <= INT_MAX:
        raise OverflowError(f"{name} {number} does not fit a 32-bit C int")
    return number


def real_array(values, name):
    """values as an array of doubles. Complex numbers (whose imaginary part a
    cast would drop), objects and strings are refused with a TypeError."""
    array = np.asarray(values)
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{name} must hold real numbers, got an array of "
                        f"{array.dtype}")
    return array.astype(np.float64, copy=False)


def int_array(values, name, dtype=np.int32):
    """values as an array of C integers of type dtype: integer (or boolean)
    arrays only, every entry within the type."""
    array = np.asarray(values)
    if array.dtype.kind not in "biu":
        raise TypeError(f"{name} must hold integers, got an array of {array.dtype}")
    limits = np.iinfo(dtype)
    if array.size and (array.min() < limits.min or array.max() > limits.max):
        raise OverflowError(f"{name} holds a value beyond a {limits.bits}-bit integer")
    return array.astype(dtype)
