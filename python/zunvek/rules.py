"""The built-in integration rules by the degree they integrate.

    zunvek.rule("ebhe20", 4)    # rule 3: 14 points, exact to degree 5
"""

import operator

from .elements import Element
from .rule_degrees import DEGREES, SINGLE_PRECISION  # noqa: F401 (zunvek.rules.DEGREES)


def rule(element, degree):
    """The built-in rule of ``element`` (a routine name or a zunvek.Element)
    with the fewest points that integrates every polynomial of total degree
    ``degree`` (on a tie the lower rule number). Its ``degree`` field gives
    the degree it reaches, which may exceed the one asked for."""
    e = element if isinstance(element, Element) else Element(element)
    try:
        degree = operator.index(degree)
    except TypeError:
        raise TypeError(f"degree must be an integer, got "
                        f"{type(degree).__name__}") from None
    if degree < 0:
        raise ValueError(f"degree {degree} is negative")
    degrees = DEGREES[e.name]
    candidates = [k for k, d in enumerate(degrees, start=1)
                  if d is not None and d >= degree]
    if not candidates:
        best = max(d for d in degrees if d is not None)
        raise ValueError(f"{e.name} has no built-in rule of degree {degree}; "
                         f"the highest is {best}")

    def points(k):
        first, last = e.info.rules[k - 1]
        return last - first + 1

    return e.rule(min(candidates, key=lambda k: (points(k), k)))
