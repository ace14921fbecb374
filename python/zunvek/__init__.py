"""zunvek: the element routines of libZUNVekElemShared from Python.

    import zunvek
    hex20 = zunvek.element("ebhe20")
    hex20.nodes()                       # 20 x 3 natural coordinates
    hex20.shape([0.1, 0.2, 0.3])        # 20 values
    hex20.derivatives(points)           # points x 3 x 20
    zunvek.jacobians(coor, hex20.derivatives(xi))   # elements x 3 x 3

A reported invalid argument raises zunvek.ZunvekError with the library's
message and value; nothing is printed and nothing aborts. The library is
found through ZUNVEK_LIBRARY_DIR, the tree the package was installed or
built in, or the dynamic linker's search path.

zunvek.__version__ is the project's version, written by the build (None
when the package is used straight from its source folder).
"""

from ._library import ZunvekError, library_path
from .constraint import (averaging_constraint, constraint_equations, rigid_fit,
                         solved_form, translation_coefficients)
from .elements import NAMES, Element, Rule, all_elements, call, element
from .mapping import (global_derivatives, inverse_jacobians, invert, jacobians,
                      positions)
from .rules import rule
from .surface import (flagged_frames, flagged_normals, frames, in_plane_components,
                      normals, tangents_and_normals, transport_frames,
                      unit_vectors)
from . import node_orders, quadrature

try:
    from ._version import VERSION as __version__
except ImportError:  # the source folder itself: no build recorded a version
    __version__ = None


def mesh_properties(path_or_mesh):
    """Volumes, areas and Jacobian quality of a mesh file meshio reads, or of
    a meshio.Mesh (see zunvek.mesh.mesh_properties); needs meshio."""
    from .mesh import mesh_properties as measure
    return measure(path_or_mesh)


__all__ = [
    "ZunvekError", "library_path", "Element", "Rule", "NAMES", "element",
    "all_elements", "call", "jacobians", "invert", "inverse_jacobians",
    "global_derivatives", "positions", "normals", "tangents_and_normals",
    "frames", "flagged_normals", "flagged_frames", "transport_frames",
    "in_plane_components", "unit_vectors", "averaging_constraint",
    "constraint_equations", "rigid_fit", "solved_form", "translation_coefficients",
    "node_orders", "quadrature", "mesh_properties", "rule",
]
