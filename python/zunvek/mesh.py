"""Volumes, areas and Jacobian quality of any mesh meshio reads, measured
through the block routines (needs meshio)."""

import numpy as np

from .elements import element
from .mapping import global_derivatives, positions
from .node_orders import VTK, to_library
from .surface import flagged_normals

# meshio's cell names (VTK's numbering) of the library's elements.
MESHIO_TYPES = {other.name: name for name, other in VTK.items()}


def best_rule(e):
    """The rule of highest exactness (the fewer points on a tie)."""
    rules = [r for r in e.rules() if r.degree is not None]
    return max(rules, key=lambda r: (r.degree, -len(r.weights)))


def measure_block(name, coor):
    """Per-element measure (volume for solids, area for 2D elements, by
    the element's best rule), smallest and largest Jacobian determinant
    (|t1 x t2| for 2D elements) over the rule's points and, for 2D
    elements, whether any point was flagged. coor: elements x 3 x nodes."""
    e = element(name)
    rule = best_rule(e)
    nel = coor.shape[0]
    size = np.zeros(nel)
    centroid = np.zeros((nel, 3))
    lo = np.full(nel, np.inf)
    hi = np.full(nel, -np.inf)
    flagged = np.zeros(nel, dtype=bool)
    for x, w in zip(rule.points, rule.weights):
        dnat = e.derivatives(x)
        if e.dim == 3:
            _, _, d = global_derivatives(coor, dnat, e.nnodes)
        else:
            frame, flags = flagged_normals(coor, dnat)
            d = np.linalg.norm(np.cross(frame[:, :, 0], frame[:, :, 1]), axis=1)
            flagged |= flags != 0
        size += w * d
        centroid += (w * d)[:, None] * positions(coor, e.shape(x))
        lo = np.minimum(lo, d)
        hi = np.maximum(hi, d)
    return size, centroid, lo, hi, flagged, rule


def mesh_properties(path_or_mesh):
    """For every cell block of a type the library has: elements, the rule,
    total volume or area, centroid, smallest and largest determinant,
    elements with a non-positive one, flagged elements (2D). Types the
    library lacks are listed under "not measured"."""
    import meshio

    mesh = path_or_mesh
    if not isinstance(mesh, meshio.Mesh):
        mesh = meshio.read(path_or_mesh)
    points = np.zeros((len(mesh.points), 3))
    points[:, : mesh.points.shape[1]] = mesh.points
    result = {"types": {}, "not measured": {}}
    for block in mesh.cells:
        name = MESHIO_TYPES.get(block.type)
        e = element(name) if name else None
        if e is None or e.dim == 1:
            result["not measured"][block.type] = \
                result["not measured"].get(block.type, 0) + len(block.data)
            continue
        library = to_library(name, block.data, VTK)
        coor = points[library].transpose(0, 2, 1)  # elements x 3 x nodes
        size, moments, lo, hi, flagged, rule = measure_block(name, coor)
        entry = result["types"].setdefault(name, {
            "elements": 0, "measure": 0.0, "moments": np.zeros(3),
            "min_det": np.inf, "max_det": -np.inf, "non_positive": 0,
            "flagged": 0, "rule": rule.rows})
        entry["elements"] += len(size)
        entry["measure"] += float(size.sum())
        entry["moments"] += moments.sum(axis=0)
        entry["min_det"] = min(entry["min_det"], float(lo.min()))
        entry["max_det"] = max(entry["max_det"], float(hi.max()))
        entry["non_positive"] += int(np.count_nonzero(lo <= 0))
        entry["flagged"] += int(np.count_nonzero(flagged))
    for entry in result["types"].values():
        moments, measure = entry.pop("moments"), entry["measure"]
        # a mesh of zero measure has no centroid (NaN, not a warning)
        entry["centroid"] = moments / measure if measure != 0 else np.full(3, np.nan)
    return result
