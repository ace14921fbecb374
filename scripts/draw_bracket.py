"""Draws the elasticity host's bracket from its --output file: the boundary
faces of every cell, displaced (magnified), coloured by the cell's von Mises
stress. Reads the .msh through meshio, draws with matplotlib.

    zunvek-elasticity examples/elasticity/models/bracket.geo \
        --problem examples/elasticity/models/bracket.problem --refine 2 --output bracket.msh
    /usr/bin/python3 scripts/draw_bracket.py bracket.msh docs/images/bracket.png
"""
import sys
from collections import Counter

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import meshio
import numpy as np
from mpl_toolkits.mplot3d.art3d import Poly3DCollection

# The corners of each face, in meshio's (VTK's) corner numbering.
FACES = {
    "tetra": [(0, 2, 1), (0, 1, 3), (1, 2, 3), (0, 3, 2)],
    "pyramid": [(0, 3, 2, 1), (0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)],
    "wedge": [(0, 2, 1), (3, 4, 5), (0, 1, 4, 3), (1, 2, 5, 4), (2, 0, 3, 5)],
    "hexahedron": [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)],
}


def main(source, target, magnify=20.0):
    mesh = meshio.read(source)
    u = mesh.point_data["displacement"]
    x = mesh.points + magnify * u
    faces, stress = [], []
    for block, values in zip(mesh.cells, mesh.cell_data["von_mises"]):
        kind = block.type.rstrip("0123456789")
        for cell, s in zip(block.data, np.ravel(values)):
            for face in FACES[kind]:
                faces.append(tuple(cell[list(face)]))
                stress.append(s)
    # A face on the boundary belongs to one cell only.
    count = Counter(tuple(sorted(f)) for f in faces)
    keep = [i for i, f in enumerate(faces) if count[tuple(sorted(f))] == 1]
    polygons = [x[list(faces[i])] for i in keep]
    values = np.array([stress[i] for i in keep])
    figure = plt.figure(figsize=(8, 6))
    axes = figure.add_subplot(projection="3d")
    colours = plt.cm.viridis(values / values.max())
    axes.add_collection3d(Poly3DCollection(polygons, facecolors=colours, edgecolors="k", linewidths=0.1))
    lo, hi = x.min(axis=0), x.max(axis=0)
    centre, half = (lo + hi) / 2, (hi - lo).max() / 2
    for set_limits, c in zip((axes.set_xlim, axes.set_ylim, axes.set_zlim), centre):
        set_limits(c - half, c + half)
    axes.set_box_aspect((1, 1, 1))
    axes.view_init(elev=35, azim=-125)
    axes.set_xlabel("x")
    axes.set_ylabel("y")
    axes.set_zlabel("z")
    mappable = plt.cm.ScalarMappable(cmap="viridis", norm=plt.Normalize(0, values.max()))
    figure.colorbar(mappable, ax=axes, shrink=0.6, label="von Mises stress (N/mm², cell mean)")
    types = ", ".join(f"{len(b.data)} {b.type}" for b in mesh.cells)
    axes.set_title(f"Bracket, displacement x{magnify:g}: {types}", fontsize=9)
    figure.savefig(target, dpi=110, bbox_inches="tight")


if __name__ == "__main__":
    main(*sys.argv[1:3])
