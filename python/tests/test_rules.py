"""The rules by degree: the table of degrees as measured on monomials, and
zunvek.rule's choice of the rule of fewest points."""

import pytest

import zunvek
from zunvek.quadrature import exactness_degree
from zunvek.rules import DEGREES, SINGLE_PRECISION

ROUNDING, SINGLE = 1e-13, 1e-6


def measured(e, r, tolerance):
    return exactness_degree(e.cell, r.points, r.weights, tolerance)


@pytest.mark.parametrize("name", zunvek.NAMES)
def test_the_degrees_are_the_measured_exactness(name):
    e = zunvek.element(name)
    rules = e.rules()
    assert len(DEGREES[name]) == len(rules)
    for r in rules:
        if not r.weights.any():
            assert r.degree is None, r.rows
            continue
        tolerance = SINGLE if (name, r.number) in SINGLE_PRECISION else ROUNDING
        assert r.degree == measured(e, r, tolerance), r.rows
        # the next degree fails by far more than the tolerance: no artefact
        assert measured(e, r, 1e-4) == r.degree, r.rows
    # the single-precision rules need their looser tolerance
    for number in [n for (other, n) in SINGLE_PRECISION if other == name]:
        assert measured(e, e.rule(number), ROUNDING) < DEGREES[name][number - 1]


@pytest.mark.parametrize("name", zunvek.NAMES)
def test_rule_takes_the_fewest_points_that_integrate_the_degree(name):
    e = zunvek.element(name)
    rules = [r for r in e.rules() if r.degree is not None]
    for degree in range(max(r.degree for r in rules) + 1):
        chosen = zunvek.rule(name, degree)
        assert chosen.degree >= degree
        fewer = [r for r in rules if len(r.weights) < len(chosen.weights)]
        assert all(r.degree < degree for r in fewer), (degree, chosen.rows)
        ties = [r.number for r in rules
                if len(r.weights) == len(chosen.weights) and r.degree >= degree]
        assert chosen.number == min(ties)


def test_rule_by_degree_as_stated():
    assert zunvek.rule("ebhe20", 4).rows == (10, 23)  # 14 points, degree 5
    assert zunvek.rule("ebhe20", 0).rows == (1, 1)
    assert zunvek.rule("ebwe15", 2).rows == (2, 7)  # 6 points, not 9
    assert zunvek.rule(zunvek.element("ebtr6"), 3).rows == (5, 8)
    assert zunvek.rule("ebpy13", 3).number == 2
    with pytest.raises(ValueError, match="highest is 5"):
        zunvek.rule("ebhe20", 6)
    with pytest.raises(ValueError):
        zunvek.rule("ebhe20", -1)
    with pytest.raises(TypeError):
        zunvek.rule("ebhe20", 2.0)
    with pytest.raises(ValueError):
        zunvek.rule("ebhe27", 1)
