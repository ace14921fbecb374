"""The degree each built-in integration rule integrates exactly, as data
that the element and the rule modules both read."""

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
