"""The built-in integration rules by the degree they integrate.

    zunvek.rule("ebhe20", 4)    # rule 3: 14 points, exact to degree 5
"""

import operator

from .elements import Element

# The highest total degree of monomials that each built-in rule integrates
# over its reference cell, rule by rule (rule 1 first); None for a group of
# sampling points (weight 0). Measured on the monomials by the package's
# tests, to rounding (1e-13 relative) except for the rules in
# SINGLE_PRECISION, whose constants are stored in single precision and
# hold their degree to 1e-6 relative.
DEGREES = {
    "ebba2": (1, 3),
    "ebba3": (1, 3, 5),
    "ebtr3": (1, 2, None),
    "ebtr6": (1, 2, 3, 4, None),
    "ebqu4": (1, 3, 5, 1),
    "ebqu8": (1, 3, 5),
    "ebqu9": (1, 3, 5),
    "ebte4": (1, 2, None),
    "ebte10": (1, 2, 5, None),
    "ebwe6": (1, 1, 2, None),
    "ebwe15": (1, 2, 2, 4),
    "ebpy5": (0, 2, None),
    "ebpy13": (0, 3, None),
    "ebhe8": (1, 3, None),
    "ebhe20": (1, 3, 5, 5),
}

SINGLE_PRECISION = {("ebpy13", 2)}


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
