"""Node-order correspondences with other numberings of the same elements,
stated once here.

Each table gives, for the library's node j (0-based), the index of the same
node in the other numbering: ``other_from_library[j]``. So a connectivity
row read in the other numbering becomes the library's as
``row[other_from_library]``, and library data goes the other way as
``data_other[other_from_library] = data_library``.

- GMSH: Gmsh's node order (the mesh-properties host uses the same table);
- VTK: the VTK cell numbering, as meshio reads and writes it;
- BASIX: the degrees of freedom of basix's equispaced Lagrange elements of
  the same degree (their points are the library's nodes mapped onto basix's
  reference cells, see to_basix).
"""

from collections import namedtuple

import numpy as np

Other = namedtuple("Other", "type_id name order")

_ident = {n: tuple(range(n)) for n in (2, 3, 4, 5, 6, 8, 10, 13)}

GMSH = {
    "ebba2": Other(1, "line 2", _ident[2]),
    "ebba3": Other(8, "line 3", _ident[3]),
    "ebtr3": Other(2, "triangle 3", _ident[3]),
    "ebtr6": Other(9, "triangle 6", _ident[6]),
    "ebqu4": Other(3, "quadrangle 4", _ident[4]),
    "ebqu8": Other(16, "quadrangle 8", _ident[8]),
    "ebqu9": Other(10, "quadrangle 9", (0, 4, 1, 5, 2, 6, 3, 7, 8)),
    "ebte4": Other(4, "tetrahedron 4", _ident[4]),
    "ebte10": Other(11, "tetrahedron 10", (0, 1, 2, 3, 4, 5, 6, 7, 9, 8)),
    "ebwe6": Other(6, "prism 6", _ident[6]),
    "ebwe15": Other(18, "prism 15",
                    (0, 1, 2, 3, 4, 5, 6, 9, 7, 8, 10, 11, 12, 14, 13)),
    "ebpy5": Other(7, "pyramid 5", _ident[5]),
    "ebpy13": Other(19, "pyramid 13", (0, 1, 2, 3, 4, 5, 8, 10, 6, 7, 9, 11, 12)),
    "ebhe8": Other(5, "hexahedron 8", _ident[8]),
    "ebhe20": Other(17, "hexahedron 20",
                    (0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 9, 10, 12, 14, 15, 16, 18,
                     19, 17)),
}

VTK = {
    "ebba2": Other(3, "line", _ident[2]),
    "ebba3": Other(21, "line3", _ident[3]),
    "ebtr3": Other(5, "triangle", _ident[3]),
    "ebtr6": Other(22, "triangle6", _ident[6]),
    "ebqu4": Other(9, "quad", _ident[4]),
    "ebqu8": Other(23, "quad8", _ident[8]),
    "ebqu9": Other(28, "quad9", (0, 4, 1, 5, 2, 6, 3, 7, 8)),
    "ebte4": Other(10, "tetra", _ident[4]),
    "ebte10": Other(24, "tetra10", _ident[10]),
    "ebwe6": Other(13, "wedge", _ident[6]),
    "ebwe15": Other(26, "wedge15",
                    (0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11)),
    "ebpy5": Other(14, "pyramid", _ident[5]),
    "ebpy13": Other(27, "pyramid13", _ident[13]),
    "ebhe8": Other(12, "hexahedron", _ident[8]),
    "ebhe20": Other(25, "hexahedron20",
                    (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13,
                     14, 15)),
}

# basix family and degree of the same space; ebqu8 and ebhe20 match
# basix's serendipity spaces, whose degrees of freedom are not all point
# values (no order), ebwe15 lies inside basix's degree-2 prism space. The
# pyramids have no counterpart: basix 0.5's pyramid spaces do not hold the
# library's rational functions (family None).
BASIX = {
    "ebba2": ("P", 1, _ident[2]),
    "ebba3": ("P", 2, _ident[3]),
    "ebtr3": ("P", 1, _ident[3]),
    "ebtr6": ("P", 2, (0, 1, 2, 5, 3, 4)),
    "ebqu4": ("P", 1, (0, 1, 3, 2)),
    "ebqu8": ("serendipity", 2, None),
    "ebqu9": ("P", 2, (0, 4, 1, 6, 3, 7, 2, 5, 8)),
    "ebte4": ("P", 1, _ident[4]),
    "ebte10": ("P", 2, (0, 1, 2, 3, 9, 6, 8, 7, 5, 4)),
    "ebwe6": ("P", 1, _ident[6]),
    "ebwe15": ("P", 2, None),
    "ebpy5": (None, 1, (3, 2, 0, 1, 4)),
    "ebpy13": (None, 2, None),
    "ebhe8": ("P", 1, (0, 1, 3, 2, 4, 5, 7, 6)),
    "ebhe20": ("serendipity", 2, None),
}

BASIX_CELLS = {"interval": "interval", "triangle": "triangle",
               "quadrilateral": "quadrilateral", "tetrahedron": "tetrahedron",
               "hexahedron": "hexahedron", "wedge": "prism", "pyramid": "pyramid"}


def to_basix(cell, xi):
    """The affine map of the library's reference cell onto basix's: [-1, 1]
    becomes [0, 1]; the wedge's axis likewise; the pyramid's diamond base
    |xi| + |eta| <= 1 - zeta becomes the square [0, 1 - z]^2 with corners
    1, 2, 3, 4 at basix's (1,1), (0,1), (0,0), (1,0)."""
    x = np.atleast_2d(np.asarray(xi, dtype=float))
    if cell in ("interval", "quadrilateral", "hexahedron"):
        return (x + 1.0) / 2.0
    if cell == "wedge":
        return np.c_[x[:, 0], x[:, 1], (x[:, 2] + 1.0) / 2.0]
    if cell == "pyramid":
        return np.c_[(1.0 + x[:, 0] - x[:, 1] - x[:, 2]) / 2.0,
                     (1.0 + x[:, 0] + x[:, 1] - x[:, 2]) / 2.0, x[:, 2]]
    return x.copy()


def to_library(name, row, table=GMSH):
    """A connectivity row (or a block of rows, cells x nodes) in the other
    numbering, in the library's."""
    return np.asarray(row)[..., list(table[name].order)]


def from_library(name, row, table=GMSH):
    """A connectivity row (or a block of rows) in the library's numbering,
    in the other's."""
    row = np.asarray(row)
    out = np.empty_like(row)
    out[..., list(table[name].order)] = row
    return out
