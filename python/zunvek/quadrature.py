"""Exact integrals of monomials over the reference cells, and the exactness
degree of a rule as measured on them."""

from fractions import Fraction
from itertools import product
from math import factorial

import numpy as np


def _interval(a):
    return Fraction(0) if a % 2 else Fraction(2, a + 1)


def _simplex(*powers):
    # integral of x^a y^b ... over the unit simplex: a! b! ... / (d + sum)!
    num = 1
    for p in powers:
        num *= factorial(p)
    return Fraction(num, factorial(len(powers) + sum(powers)))


def exact_integral(cell, powers):
    """Integral of prod xi_k^powers[k] over the reference cell (as the
    library's elements define it) as an exact fraction."""
    if cell in ("interval", "quadrilateral", "hexahedron"):
        result = Fraction(1)
        for p in powers:
            result *= _interval(p)
        return result
    if cell in ("triangle", "tetrahedron"):
        return _simplex(*powers)
    if cell == "wedge":
        a, b, c = powers
        return _simplex(a, b) * _interval(c)
    if cell == "pyramid":
        # |xi| + |eta| <= 1 - zeta, 0 <= zeta <= 1: the diamond of radius r
        # gives r^(a+b+2) times its unit integral, 4 a! b!/(a+b+2)! for even
        # a, b (odd powers cancel); then int (1-z)^(a+b+2) z^c dz.
        a, b, c = powers
        if a % 2 or b % 2:
            return Fraction(0)
        diamond = 4 * _simplex(a, b)
        return diamond * Fraction(factorial(c) * factorial(a + b + 2),
                                  factorial(a + b + c + 3))
    raise ValueError(f"unknown cell {cell!r}")


def monomials(dim, degree):
    return [p for p in product(range(degree + 1), repeat=dim) if sum(p) == degree]


def exactness_degree(cell, points, weights, tolerance=1e-13, highest=12):
    """Highest degree d such that the rule integrates every monomial of
    total degree <= d to within tolerance times the integral of its
    magnitude (sum |w| |m|, or the exact value where that is larger).
    -1 when not even the constant is integrated (zero weights)."""
    points = np.asarray(points, dtype=float)
    weights = np.asarray(weights, dtype=float)
    dim = points.shape[1]
    degree = -1
    for d in range(highest + 1):
        for powers in monomials(dim, d):
            values = np.prod(points ** np.array(powers), axis=1)
            rule = float(np.sum(weights * values))
            exact = float(exact_integral(cell, powers))
            scale = max(float(np.sum(np.abs(weights * values))), abs(exact), 1e-300)
            if abs(rule - exact) > tolerance * scale:
                return degree
        degree = d
    return degree


def measure(cell):
    return float(exact_integral(cell, (0,) * {"interval": 1, "triangle": 2,
                                             "quadrilateral": 2}.get(cell, 3)))
