#!/usr/bin/env python3
"""Draws the element atlas (docs/elements/) through the Python package, so
every picture shows what the library itself returns: node coordinates
(option 3), the nodes of every face and edge as the face and edge
evaluation places them, the built-in point tables and their measured
exactness, shape functions.

    scripts/draw_atlas.py            # rewrite docs/elements/
    scripts/draw_atlas.py --check    # draw into a scratch folder and fail
                                     # when anything differs from docs/elements/

Either fails when two labels of a picture overlap, a label covers a node,
a hidden face's label lies on the front faces or a natural axis is missing:
the drawing places every label itself and knows the box it covers.

Run it with an interpreter that has NumPy, matplotlib and meshio (Debian's
/usr/bin/python3) and sees the package (PYTHONPATH=build/dev/python, or an
installed tree). The SVG output is pinned: fixed hash salt, no date, text
kept as text, so the same library and matplotlib draw the same bytes.
"""

import argparse
import filecmp
import math
import os
import sys
import tempfile

import matplotlib

matplotlib.use("agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.path import Path  # noqa: E402
from matplotlib.transforms import Bbox  # noqa: E402
from matplotlib.tri import Triangulation  # noqa: E402

import meshio  # noqa: E402
from meshio._mesh import topological_dimension  # noqa: E402

import zunvek  # noqa: E402
from zunvek.node_orders import GMSH, VTK  # noqa: E402
from zunvek.quadrature import exactness_degree  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ATLAS = os.path.join(HERE, "..", "docs", "elements")

FAMILIES = [
    ("bars", "Bars", ["ebba2", "ebba3"]),
    ("triangles", "Triangles", ["ebtr3", "ebtr6"]),
    ("quadrilaterals", "Quadrilaterals", ["ebqu4", "ebqu8", "ebqu9"]),
    ("tetrahedra", "Tetrahedra", ["ebte4", "ebte10"]),
    ("wedges", "Wedges", ["ebwe6", "ebwe15"]),
    ("pyramids", "Pyramids", ["ebpy5", "ebpy13"]),
    ("hexahedra", "Hexahedra", ["ebhe8", "ebhe20"]),
]
# The linear element of each cell: its nodes are the cell's corners.
LINEAR = {"interval": "ebba2", "triangle": "ebtr3", "quadrilateral": "ebqu4",
          "tetrahedron": "ebte4", "wedge": "ebwe6", "pyramid": "ebpy5",
          "hexahedron": "ebhe8"}
# Exactness is measured to rounding; a table stored with fewer digits than
# a double holds (the 13-node pyramid's single-precision constants) is also
# measured to 1e-6.
ROUNDING, SINGLE = 1e-13, 1e-6
# The fixed oblique view of the solids: from front right, above.
VIEW = np.array([1.0, -1.7, 1.25])


def pin_matplotlib():
    plt.rcParams.update({
        "svg.hashsalt": "zunvek-atlas",
        "svg.fonttype": "none",
        "font.family": "DejaVu Sans",
        "font.size": 9,
        "path.simplify": False,
        "axes.unicode_minus": False,
    })


# Sums of products are written out rather than left to a BLAS, whose
# kernels (and so the last bits of a picture's coordinates) vary by CPU.
def dot3(p, v):
    p = np.atleast_2d(p)
    return (p[:, 0] * v[0] + p[:, 1] * v[1]) + p[:, 2] * v[2]


def unit(v):
    return v / math.sqrt(float(dot3(v, v)[0]))


def projector():
    w = unit(VIEW)
    right = unit(np.cross([0.0, 0.0, 1.0], w))
    up = np.cross(w, right)
    return (lambda p: np.c_[dot3(p, right), dot3(p, up)]), w


def plane(e, points):
    """Screen coordinates of natural points (bars on a line)."""
    p = np.atleast_2d(points)
    if e.dim == 1:
        return np.c_[p[:, 0], np.zeros(len(p))]
    if e.dim == 2:
        return p.copy()
    return projector()[0](p)


def outward(e, face_nodes, nodes):
    centre = nodes.mean(axis=0)
    f = nodes[[n - 1 for n in face_nodes]]
    k = min(len(f), 4) if len(f) in (4, 8) else 3
    c = f[:k]
    n = np.cross(c[1] - c[0], c[2] - c[0])
    return n if dot3(n, c.mean(axis=0) - centre)[0] > 0 else -n


def visible_parts(e, nodes):
    """Front faces, and the edges and nodes on them (all for 1D and 2D)."""
    if e.dim < 3:
        return set(), None, None
    _, w = projector()
    front = {f.iface for f in e.faces() if dot3(outward(e, f.nodes, nodes), w)[0] > 0}
    seen_nodes = set()
    for f in e.faces():
        if f.iface in front:
            seen_nodes.update(f.nodes)
    seen_edges = {s.iface for s in e.edges()
                  if all(n in seen_nodes for n in s.nodes[:2])
                  and any(f.iface in front and set(s.nodes) <= set(f.nodes)
                          for f in e.faces())}
    return front, seen_edges, seen_nodes


# Labels are placed in the geometry panel's pixels, one after another: each
# is tried at a list of positions around what it names and put at the
# cheapest one that covers no label placed before it and no node and stays
# inside the panel; crossing a drawn line costs more than any detour.
CROSSING = 1000.0
GAP = 1.5           # pixels kept free between two labels
NODE_PX = 7.0       # the side of the box a node's dot covers, in pixels
AXIS_PX = 30.0      # the length of the longest natural-axis arrow
AXIS_NAMES = ("ξ", "η", "ζ")


def text_box(text, renderer):
    """The box a label covers in pixels, its frame included."""
    box = text.get_window_extent(renderer)
    patch = text.get_bbox_patch()
    if patch is None:
        return box
    grow = (patch.get_boxstyle().pad * text.get_fontsize()
            + patch.get_linewidth()) * text.figure.dpi / 72.0
    return box.padded(grow)


def box_at(centre, size):
    return Bbox.from_bounds(centre[0] - size[0] / 2, centre[1] - size[1] / 2,
                            size[0], size[1])


def centre_of(box):
    return ((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2)


def boxes_overlap(a, b, gap=0.0):
    return (a.x0 < b.x1 + gap and b.x0 < a.x1 + gap
            and a.y0 < b.y1 + gap and b.y0 < a.y1 + gap)


def ring(direction, radii, steps=16, turn=12.0):
    """Offsets around a point, each with its cost: its distance, and the
    turn away from the preferred direction at `turn` pixels a radian."""
    start = math.atan2(direction[1], direction[0])
    out = []
    for r in radii:
        for k in range(steps):
            a = 2 * math.pi * k / steps
            out.append((np.array([r * math.cos(start + a), r * math.sin(start + a)]),
                        r + turn * min(a, 2 * math.pi - a)))
    return out


class Layout:
    """The labels of a geometry panel with the boxes they cover, the nodes'
    dots, the lines drawn and the solid (what the drawing's front covers),
    all in the panel's pixels."""

    def __init__(self, ax, dim):
        self.ax, self.dim = ax, dim
        self.renderer = ax.figure.canvas.get_renderer()
        self.frame = ax.get_window_extent(self.renderer)
        self.labels = []   # (name, kind, Text)
        self.boxes = []    # the labels' boxes, then the nodes'
        self.nodes = []
        self.node_points = []
        self.lines = []
        self.solid = []

    def px(self, points):
        return self.ax.transData.transform(np.atleast_2d(points))

    def data(self, pixel):
        return self.ax.transData.inverted().transform(np.atleast_2d(pixel))[0]

    def add_line(self, points):
        self.lines.append(Path(self.px(points)))

    def add_node(self, point):
        box = box_at(self.px(point)[0], (NODE_PX, NODE_PX))
        self.nodes.append(box)
        self.node_points.append(point)
        self.boxes.append(box)

    def add_fixed(self, name, kind, text):
        self.labels.append((name, kind, text))
        self.boxes.append(text_box(text, self.renderer))

    def free(self, box):
        f = self.frame
        return (f.x0 <= box.x0 and box.x1 <= f.x1 and f.y0 <= box.y0 and box.y1 <= f.y1
                and not any(boxes_overlap(box, b, GAP) for b in self.boxes))

    def crossings(self, box):
        return sum(line.intersects_bbox(box) for line in self.lines)

    def place(self, name, kind, text, anchor, candidates, allowed=None, extra=None):
        """Moves `text` to the cheapest admissible offset from the pixel
        `anchor` among `candidates` ((offset, cost) pairs) and keeps its box.
        With none admissible it stays at the first, and the check names it."""
        size = text_box(text, self.renderer).size
        best = None
        for offset, cost in candidates:
            box = box_at(anchor + offset, size)
            if not self.free(box) or (allowed is not None and not allowed(box)):
                continue
            cost += CROSSING * self.crossings(box)
            if extra is not None:
                cost += extra(box)
            if best is None or cost < best[0]:
                best = (cost, offset, box)
        if best is None:
            offset = candidates[0][0]
            best = (0.0, offset, box_at(anchor + offset, size))
        text.set_position(self.data(anchor + best[1]))
        self.labels.append((name, kind, text))
        self.boxes.append(best[2])
        return best[2]

    def off_solid(self, box):
        return not any(p.intersects_bbox(box, filled=True) for p in self.solid)


def corner_polygon(screen, nodes):
    """The closed outline through the corner nodes (1-based) given."""
    pts = screen[[n - 1 for n in nodes]]
    return np.vstack([pts, pts[:1]])


def solid_outlines(e, screen, front):
    """What the drawing's front covers: the front faces of a solid, the
    element itself in the plane, the bar's line."""
    if e.dim == 1:
        return [screen[:2]]
    if e.dim == 2:
        return [corner_polygon(screen, [s.nodes[0] for s in e.edges()])]
    outlines = []
    for f in e.faces():
        if f.iface in front:
            k = 4 if len(f.nodes) in (4, 8) else 3
            outlines.append(corner_polygon(screen, f.nodes[:k]))
    return outlines


def place_node_labels(layout, e, screen, seen_nodes, centre):
    for j, p in enumerate(screen, start=1):
        hidden = seen_nodes is not None and j not in seen_nodes
        text = layout.ax.text(*p, str(j), color="0.5" if hidden else "black",
                              fontsize=9, ha="center", va="center",
                              fontweight="bold", zorder=4)
        at = layout.px(p)[0]
        w, h = text_box(text, layout.renderer).size
        r0 = 0.5 * math.hypot(w, h) + 3.0
        direction = (0.0, 1.0) if e.dim == 1 else at - centre
        if math.hypot(*direction) < 1.0:
            direction = (1.0, 1.0)
        layout.place(str(j), "node", text, at,
                     ring(direction, [r0, r0 + 4, r0 + 9, r0 + 15]))


def place_face_labels(layout, e, screen, front):
    """Front faces' labels inside their face; hidden faces' pale labels
    outside the drawing, a dotted leader to the face's centre."""
    hidden_faces = []
    for f in e.faces():
        at = screen[[n - 1 for n in f.nodes]].mean(axis=0)
        if f.iface not in front:
            hidden_faces.append((f, at))
            continue
        text = layout.ax.text(*at, f"f{f.iface}", color="tab:red", fontsize=8,
                              ha="center", va="center", zorder=5,
                              bbox=dict(boxstyle="round,pad=0.15", fc="white",
                                        ec="tab:red", lw=0.6, alpha=0.9))
        k = 4 if len(f.nodes) in (4, 8) else 3
        face = Path(layout.px(corner_polygon(screen, f.nodes[:k])))
        # wholly inside the face where there is room, else its centre inside
        layout.place(f"f{f.iface}", "face", text, layout.px(at)[0],
                     [(np.zeros(2), 0.0)] + ring((1.0, 0.0), range(4, 44, 4),
                                                 steps=16, turn=0.0),
                     allowed=lambda box, face=face: bool(
                         face.contains_point(centre_of(box))),
                     extra=lambda box, face=face: 0.0 if face.contains_points(
                         box.corners()).all() else 100.0)
    return hidden_faces


def place_edge_labels(layout, e, screen, seen_edges, centre):
    for s in (e.edges() if e.dim > 1 else []):
        hidden = seen_edges is not None and s.iface not in seen_edges
        a, b = layout.px(screen[[s.nodes[0] - 1, s.nodes[1] - 1]])
        along = b - a
        normal = np.array([-along[1], along[0]]) / math.hypot(*along)
        if np.dot(normal, a + 0.5 * along - centre) < 0:
            normal = -normal
        at = a + 0.3 * along
        text = layout.ax.text(0.0, 0.0, f"e{-s.iface}", color="tab:blue", fontsize=7,
                              ha="center", va="center", alpha=0.5 if hidden else 1.0,
                              zorder=4)
        w, h = text_box(text, layout.renderer).size
        r0 = 0.5 * (w * abs(normal[0]) + h * abs(normal[1])) + 2.0
        candidates = []
        for t in (0.3, 0.22, 0.38, 0.14, 0.46):
            for side, side_cost in ((1.0, 0.0), (-1.0, 6.0)):
                for r in (r0, r0 + 4, r0 + 9, r0 + 15):
                    offset = (t - 0.3) * along + side * r * normal
                    candidates.append((offset, r + side_cost + 100.0 * abs(t - 0.3)))
        layout.place(f"e{-s.iface}", "edge", text, at, candidates)


def place_hidden_face_labels(layout, hidden_faces, centre):
    for f, at in hidden_faces:
        anchor = layout.px(at)[0]
        direction = anchor - centre
        if math.hypot(*direction) < 1.0:
            direction = np.array([0.0, -1.0])
        text = layout.ax.text(*at, f"f{f.iface}", color="tab:red", fontsize=8,
                              ha="center", va="center", alpha=0.6, zorder=5,
                              bbox=dict(boxstyle="round,pad=0.15", fc="white",
                                        ec="tab:red", lw=0.6, alpha=0.6))
        placed = list(layout.boxes)

        def leader_cost(box, anchor=anchor, placed=placed):
            leader = Path([anchor, centre_of(box)])
            return CROSSING * sum(leader.intersects_bbox(b) for b in placed)

        box = layout.place(f"f{f.iface}", "hidden face", text, anchor,
                           ring(direction, range(16, 260, 8), steps=24, turn=40.0),
                           allowed=layout.off_solid, extra=leader_cost)
        end = layout.data(centre_of(box))
        layout.ax.plot([at[0], end[0]], [at[1], end[1]], color="tab:red", lw=0.6,
                       ls=(0, (1, 2)), alpha=0.6, zorder=2)
        layout.add_line([at, end])


def place_axes(layout, e, screen):
    """The natural axes as arrows in the drawing's view, at the free spot
    nearest the drawing's lower left."""
    origin = layout.px(np.zeros(2))[0]
    if e.dim == 3:
        tips = projector()[0](np.eye(3))
    else:
        tips = np.eye(2)[: e.dim]
    arrows = layout.px(tips) - origin
    arrows *= AXIS_PX / max(math.hypot(*v) for v in arrows)
    texts, parts = [], [np.zeros((1, 2)), arrows]
    for k, v in enumerate(arrows):
        text = layout.ax.text(0.0, 0.0, AXIS_NAMES[k], color="tab:purple",
                              fontsize=10, ha="center", va="center", zorder=4)
        w, h = text_box(text, layout.renderer).size
        at = v + v / math.hypot(*v) * (0.5 * max(w, h) + 2.0)
        texts.append((text, at, (w, h)))
        parts.append(np.array([[at[0] - w / 2, at[1] - h / 2],
                               [at[0] + w / 2, at[1] + h / 2]]))
    span = np.vstack(parts)
    low, high = span.min(axis=0), span.max(axis=0)
    drawing = layout.px(screen)
    goal = drawing.min(axis=0) - 10.0
    f = layout.frame
    spots = sorted(((math.hypot(x - goal[0], y - goal[1]), x, y)
                    for x in np.arange(f.x0 - low[0] + 2, f.x1 - high[0] - 2, 6.0)
                    for y in np.arange(f.y0 - low[1] + 2, f.y1 - high[1] - 2, 6.0)))
    at = np.array(spots[0][1:])
    for _, x, y in spots:
        box = Bbox.from_extents(x + low[0], y + low[1], x + high[0], y + high[1])
        if layout.free(box) and layout.off_solid(box.padded(6.0)) \
                and layout.crossings(box) == 0:
            at = np.array([x, y])
            break
    start = layout.data(at)
    for k, v in enumerate(arrows):
        end = layout.data(at + v)
        layout.ax.annotate("", xy=end, xytext=start, zorder=4,
                           arrowprops=dict(arrowstyle="-|>", color="tab:purple",
                                           lw=1.0, shrinkA=0, shrinkB=0))
        layout.add_line([start, end])
    for k, (text, offset, size) in enumerate(texts):
        text.set_position(layout.data(at + offset))
        layout.add_fixed(AXIS_NAMES[k], "axis", text)


def draw_geometry(ax, e):
    nodes = e.nodes()
    screen = plane(e, nodes)
    front, seen_edges, seen_nodes = visible_parts(e, nodes)
    span = np.ptp(screen, axis=0).max()
    # limits of one scale in x and y, the drawing centred with a margin for
    # the labels: the pixels of every point are final from here on
    frame = ax.get_window_extent(ax.figure.canvas.get_renderer())
    low, high = screen.min(axis=0) - 0.3 * span, screen.max(axis=0) + 0.3 * span
    scale = min(frame.width / (high[0] - low[0]), frame.height / (high[1] - low[1]))
    middle, half = (low + high) / 2, np.array([frame.width, frame.height]) / (2 * scale)
    ax.set_xlim(middle[0] - half[0], middle[0] + half[0])
    ax.set_ylim(middle[1] - half[1], middle[1] + half[1])
    ax.axis("off")
    ax.set_title(f"{e.name}: {e.title}", fontsize=10)
    layout = Layout(ax, e.dim)
    layout.solid = [Path(layout.px(o)) for o in solid_outlines(e, screen, front)]
    sides = e.edges() if e.dim > 1 else []
    for s in sides:
        pts = screen[[n - 1 for n in (s.nodes[0], *s.nodes[2:], s.nodes[1])]]
        hidden = seen_edges is not None and s.iface not in seen_edges
        ax.plot(pts[:, 0], pts[:, 1], color="0.55" if hidden else "black",
                lw=0.9 if hidden else 1.4, ls=(0, (4, 3)) if hidden else "-",
                zorder=1)
        layout.add_line(pts)
        a, b = screen[s.nodes[0] - 1], screen[s.nodes[1] - 1]
        ax.annotate("", xy=a + 0.4 * (b - a), xytext=a + 0.2 * (b - a),
                    arrowprops=dict(arrowstyle="->", color="tab:blue", lw=0.8))
    if e.dim == 1:
        ax.plot(screen[:2, 0], screen[:2, 1], color="black", lw=1.4, zorder=1)
        layout.add_line(screen[:2])
    for j, p in enumerate(screen, start=1):
        hidden = seen_nodes is not None and j not in seen_nodes
        ax.plot(*p, "o", ms=4.5, mfc="white" if hidden else "black",
                mec="0.5" if hidden else "black", zorder=3)
        layout.add_node(p)
    # the node order of each side as its evaluation uses it, beside the drawing
    faces = [f"f{f.iface} {f.routine}: {' '.join(map(str, f.nodes))}"
             for f in (e.faces() if e.dim == 3 else [])]
    edges = [f"e{-s.iface}: {' '.join(map(str, s.nodes))}" for s in sides]
    for lines, x, align, name in ((edges, 0.0, "left", "edge list"),
                                  (faces, 1.0, "right", "face list")):
        if lines:
            text = ax.text(x, 0.5, "\n".join(lines), transform=ax.transAxes,
                           ha=align, va="center", fontsize=6.5,
                           family="DejaVu Sans Mono",
                           color="tab:red" if lines is faces else "tab:blue")
            layout.add_fixed(name, "list", text)
    centre = layout.px(screen).mean(axis=0)
    place_node_labels(layout, e, screen, seen_nodes, centre)
    hidden_faces = place_face_labels(layout, e, screen, front) if e.dim == 3 else []
    place_edge_labels(layout, e, screen, seen_edges, centre)
    place_hidden_face_labels(layout, hidden_faces, centre)
    place_axes(layout, e, screen)
    return layout


def layout_faults(name, layout):
    """What a reader would trip over, measured on the finished drawing:
    labels that overlap each other or a node, a label outside its panel,
    a hidden face's label on the front of the drawing, a natural axis
    missing."""
    fig = layout.ax.figure
    fig.canvas.draw()
    renderer = fig.canvas.get_renderer()
    frame = layout.ax.get_window_extent(renderer)
    nodes = [box_at(p, (NODE_PX - 1.0, NODE_PX - 1.0))
             for p in layout.px(layout.node_points)]
    labels = [(label, kind, text_box(text, renderer))
              for label, kind, text in layout.labels]
    faults = []
    for k, (a, _, box) in enumerate(labels):
        for b, _, other in labels[k + 1:]:
            if boxes_overlap(box.padded(-0.25), other.padded(-0.25)):
                faults.append(f"{name}: labels {a} and {b} overlap")
        for j, dot in enumerate(nodes, start=1):
            if boxes_overlap(box.padded(-0.25), dot):
                faults.append(f"{name}: label {a} covers node {j}")
        if not (frame.x0 <= box.x0 and box.x1 <= frame.x1
                and frame.y0 <= box.y0 and box.y1 <= frame.y1):
            faults.append(f"{name}: label {a} leaves its panel")
    for a, kind, box in labels:
        if kind == "hidden face" and not layout.off_solid(box):
            faults.append(f"{name}: hidden face {a} labelled on the front faces")
    axes = [a for a, kind, _ in labels if kind == "axis"]
    if len(axes) != layout.dim:
        faults.append(f"{name}: natural axes drawn: {' '.join(axes) or 'none'}")
    return faults


def outline(ax, e):
    nodes = e.nodes()
    screen = plane(e, nodes)
    if e.dim == 1:
        ax.plot(screen[:2, 0], screen[:2, 1], color="0.6", lw=0.8)
        return
    for s in e.edges():
        pts = screen[[s.nodes[0] - 1, s.nodes[1] - 1]]
        ax.plot(pts[:, 0], pts[:, 1], color="0.7", lw=0.7)


def rule_degree(e, rule):
    if not np.any(rule.weights):
        return None, None
    return (exactness_degree(e.cell, rule.points, rule.weights, ROUNDING),
            exactness_degree(e.cell, rule.points, rule.weights, SINGLE))


def degree_text(d):
    exact, single = d
    if exact is None:
        return "sampling points (weight 0)"
    if exact == single:
        return f"degree {exact}"
    if exact < 0:
        return f"degree {single} to 1e-6 only"
    return f"degree {exact} to rounding, {single} to 1e-6"


def rows_text(rule):
    first, last = rule.rows
    rows = f"row {first}" if first == last else f"rows {first}-{last}"
    n = len(rule.weights)
    return f"{rows}, {n} point" + ("s" if n > 1 else "")


def draw_rule(ax, e, rule, degree):
    outline(ax, e)
    screen = plane(e, rule.points)
    w = rule.weights
    scale = np.abs(w).max() if np.any(w) else 1.0
    sizes = 6 + 40 * np.abs(w) / scale if np.any(w) else np.full(len(w), 10.0)
    negative = w < 0
    ax.scatter(screen[~negative, 0], screen[~negative, 1], s=sizes[~negative],
               color="tab:green" if np.any(w) else "tab:purple", zorder=3)
    if negative.any():
        ax.scatter(screen[negative, 0], screen[negative, 1], s=sizes[negative],
                   facecolors="none", edgecolors="tab:red", zorder=3)
    ax.set_aspect("equal")
    ax.axis("off")
    ax.set_title(f"rule {rule.number}: {rows_text(rule)}\n{degree_text(degree)}",
                 fontsize=7)


def is_corner(e, j):
    corners = zunvek.element(LINEAR[e.cell]).nodes()
    return bool(np.any(np.all(corners == e.nodes()[j], axis=1)))


def on_boundary(e, j):
    return any(j + 1 in s.nodes for s in e.edges()) if e.dim > 1 else True


def corner_and_midside(e):
    """Node 1 and the first node that is neither a corner nor inside."""
    mid = [j for j in range(e.nnodes) if not is_corner(e, j) and on_boundary(e, j)]
    return [0] + mid[:1]


def draw_function(ax, e, j):
    levels = np.linspace(-0.25, 1.0, 11)
    if e.dim == 1:
        x = np.linspace(-1, 1, 201)
        v = e.shape(x[:, None])[:, j]
        filled = ax.contourf(x, [0, 0.25], np.vstack([v, v]), levels=levels,
                             cmap="viridis", extend="both")
        ax.plot(x, 0.35 + 0.5 * v, color="black", lw=1)
        ax.axhline(0.35, color="0.6", lw=0.5)
        ax.set_ylim(-0.05, 0.95)
        ax.set_yticks([])
    else:
        if e.cell == "triangle":
            g = np.linspace(0, 1, 41)
            xx, yy = np.meshgrid(g, g)
            keep = (xx + yy) <= 1 + 1e-12
            pts = np.c_[xx[keep], yy[keep]]
            v = e.shape(pts)[:, j]
            t = Triangulation(pts[:, 0], pts[:, 1])
            filled = ax.tricontourf(t, v, levels=levels, cmap="viridis",
                                    extend="both")
            ax.tricontour(t, v, levels=levels, colors="black", linewidths=0.3)
        else:
            g = np.linspace(-1, 1, 41)
            xx, yy = np.meshgrid(g, g)
            v = e.shape(np.c_[xx.ravel(), yy.ravel()])[:, j].reshape(xx.shape)
            filled = ax.contourf(xx, yy, v, levels=levels, cmap="viridis",
                                 extend="both")
            ax.contour(xx, yy, v, levels=levels, colors="black", linewidths=0.3)
        outline(ax, e)
        p = e.nodes()[j]
        ax.plot(*p, "o", ms=4, color="white", mec="black", clip_on=False)
        nodes = e.nodes()
        pad = 0.06 * np.ptp(nodes, axis=0).max()
        ax.set_xlim(nodes[:, 0].min() - pad, nodes[:, 0].max() + pad)
        ax.set_ylim(nodes[:, 1].min() - pad, nodes[:, 1].max() + pad)
        ax.set_aspect("equal")
        ax.axis("off")
    bar = ax.figure.colorbar(filled, ax=ax, ticks=[-0.25, 0.0, 0.25, 0.5, 0.75, 1.0],
                             fraction=0.08, pad=0.04)
    bar.ax.tick_params(labelsize=6.5)
    kind = "corner" if is_corner(e, j) else "mid-side"
    ax.set_title(f"N{j + 1} ({kind})", fontsize=8)


def draw_element(e, path, fmt="svg"):
    rules = e.rules()
    degrees = [rule_degree(e, r) for r in rules]
    functions = corner_and_midside(e) if e.dim < 3 else []
    ncols = max(len(rules), 2)
    rows = 3 if functions else 2
    heights = [3.6 if e.dim == 3 else 2.6, 1.3] + ([1.9] if functions else [])
    fig = plt.figure(figsize=(max(1.9 * ncols + 0.6, 6.4), sum(heights) + 0.4))
    grid = fig.add_gridspec(rows, ncols, height_ratios=heights)
    layout = draw_geometry(fig.add_subplot(grid[0, :]), e)
    for k, (rule, degree) in enumerate(zip(rules, degrees)):
        draw_rule(fig.add_subplot(grid[1, k]), e, rule, degree)
    for k, j in enumerate(functions):
        draw_function(fig.add_subplot(grid[2, k]), e, j)
    faults = layout_faults(e.name, layout)
    fig.savefig(path, format=fmt, metadata={"Date": None, "Creator": "zunvek atlas"}
                if fmt == "svg" else {}, dpi=110)
    plt.close(fig)
    return degrees, faults


def fmt(x):
    return repr(float(x))


def element_section(e, degrees, picture):
    lines = [f"## {e.name}: {e.title}", "", f"![{e.name}]({picture})", "",
             f"One VTK cell: [{e.name}.vtu]({e.name}.vtu) "
             f"(`{VTK[e.name].name}`, VTK type {VTK[e.name].type_id}).", ""]
    lines += ["| node | " + " | ".join(("xi", "eta", "zeta")[: e.dim]) + " |",
              "|---|" + "---|" * e.dim]
    for j, p in enumerate(e.nodes(), start=1):
        lines.append(f"| {j} | " + " | ".join(f"{v:g}" for v in p) + " |")
    lines.append("")
    if e.dim == 3:
        lines += ["| face | evaluated by | nodes, in that routine's order |",
                  "|---|---|---|"]
        for f in e.faces():
            lines.append(f"| f{f.iface} | {f.routine} | {' '.join(map(str, f.nodes))} |")
        lines.append("")
    if e.dim > 1:
        lines += ["| edge | evaluated by | nodes (from -1 to +1, then middle) |",
                  "|---|---|---|"]
        for s in e.edges():
            lines.append(f"| e{-s.iface} | {s.routine} | {' '.join(map(str, s.nodes))} |")
        lines.append("")
    lines += ["Built-in points (`ipt` = table row; the measured exactness is the",
              "highest total degree of monomials the rule integrates to rounding,",
              f"{ROUNDING:g} relative):", ""]
    for rule, degree in zip(e.rules(), degrees):
        first, last = rule.rows
        lines += [f"**Rule {rule.number}** ({rows_text(rule)}): "
                  f"{degree_text(degree)}.", "",
                  "| row | " + " | ".join(("xi", "eta", "zeta")[: e.dim])
                  + " | weight |", "|---|" + "---|" * (e.dim + 1)]
        for row, (p, w) in enumerate(zip(rule.points, rule.weights), start=first):
            lines.append(f"| {row} | " + " | ".join(fmt(v) for v in p)
                         + f" | {fmt(w)} |")
        lines.append("")
    return lines


def legend(dim, names):
    """What a family's pictures show, as they are drawn for its dimension."""
    lines = ["Drawn by `scripts/draw_atlas.py` through the Python package from",
             "what the library returns. The top panel is the reference element:",
             "nodes numbered as the library numbers them"]
    if dim == 3:
        lines += ["(seen obliquely, from front right and above; hidden nodes",
                  "hollow), edges `e` (arrow from the edge's first node to its",
                  "second, hidden edges dashed) and faces `f` as the face and edge",
                  "evaluation (`iface` = k, -k) numbers them. A front face's label",
                  "sits on the face; a hidden face's pale label sits outside the",
                  "drawing, a dotted leader pointing at the face's centre. The",
                  "lists beside the drawing give each edge's and each face's nodes",
                  "in the order its evaluation takes them."]
    elif dim == 2:
        lines += ["and edges `e` (arrow from the edge's first node to its second)",
                  "as the edge evaluation (`iface` = -k) numbers them; the list",
                  "beside the drawing gives each edge's nodes in the order its",
                  "evaluation takes them."]
    else:
        lines[-1] += "."
    axes = {1: "The purple arrow is the natural axis ξ (xi).",
            2: "The purple arrows are the natural axes ξ (xi) and η (eta).",
            3: "The purple arrows are the natural axes ξ (xi), η (eta) and ζ",
            }[dim]
    lines += [axes] + (["(zeta), drawn in the same view."] if dim == 3 else [])
    weights = [r.weights for n in names for r in zunvek.element(n).rules()]
    marks = (["hollow red: negative weight"] if any((w < 0).any() for w in weights)
             else []) + (["purple: sampling points of weight 0"]
                         if any(not w.any() for w in weights) else [])
    lines += ["The middle row has one panel per built-in rule"
              + (", in the same view:" if dim == 3 else ":"),
              "its points, drawn with an area growing with their weight"
              + (f" ({'; '.join(marks)})." if marks else ".")]
    if dim < 3:
        graph = (["Each bottom panel shows one shape function along the bar, as",
                  "its graph above and as colour in the strip below,"]
                 if dim == 1 else
                 ["Each bottom panel shows one shape function over the element,",
                  "its node a hollow dot, as filled contours"])
        lines += graph + ["from -0.25 to 1 in steps of 0.125 (viridis, yellow is",
                          "1, the colour bar beside the panel): node 1, and the first",
                          "mid-side node when the element has one."]
    else:
        lines += ["The solids' pictures have no shape-function panels."]
    lines += ["", "Each element is also a VTK file of one cell (`.vtu`, linked",
              "below), its node numbers as point data `node`, to turn in a",
              "viewer."]
    return lines


def family_page(title, names, pictures, all_degrees):
    dim = zunvek.element(names[0]).dim
    lines = [f"# {title}", ""] + legend(dim, names) + [""]
    for name in names:
        lines += element_section(zunvek.element(name), all_degrees[name],
                                 pictures[name])
    return "\n".join(lines).rstrip() + "\n"


def node_order_page():
    lines = ["# Node orders of Gmsh and VTK", "",
             "For each element, the position of each library node (1-based,",
             "in the library's order) in Gmsh's and in VTK's numbering of the",
             "same element (also 1-based here). The tables are",
             "`zunvek.node_orders.GMSH` and `.VTK` (0-based there); the",
             "mesh-properties host uses the same Gmsh table and the Python tests",
             "check both against it and against meshio's Gmsh-to-VTK",
             "permutations. VTK's numbering is the one meshio reads and writes.",
             "", "| element | Gmsh type | library nodes 1..n in Gmsh's numbering "
             "| VTK type | in VTK's numbering | differ |", "|---|---|---|---|---|---|"]
    for name in zunvek.NAMES:
        g, v = GMSH[name], VTK[name]
        ident = tuple(range(len(g.order)))
        differ = [label for label, o in (("Gmsh", g.order), ("VTK", v.order))
                  if o != ident]
        lines.append(f"| {name} | {g.type_id} ({g.name}) | "
                     + " ".join(str(k + 1) for k in g.order)
                     + f" | {v.type_id} ({v.name}) | "
                     + " ".join(str(k + 1) for k in v.order)
                     + f" | {', '.join(differ) or '-'} |")
    lines += ["", "A connectivity row `row` read from a Gmsh file becomes the",
              "library's as `row[GMSH[name].order]` "
              "(`zunvek.node_orders.to_library`).", ""]
    return "\n".join(lines)


def index_page(pictures):
    lines = ["# Element atlas", "",
             "One page per family, one picture per element, drawn by",
             "`scripts/draw_atlas.py` through the Python package (`python/zunvek`)",
             "from what the library returns; CI redraws them and fails when the",
             "committed files differ.", ""]
    for slug, title, names in FAMILIES:
        links = ", ".join(f"[{n}]({pictures[n]})" for n in names)
        lines.append(f"- [{title}]({slug}.md): {links}")
    lines += ["- [Node orders of Gmsh and VTK](node-orders.md)",
              "- One VTK cell of every reference element, its node numbers as",
              "  point data `node`: "
              + ", ".join(f"[{n}]({n}.vtu)" for n in zunvek.NAMES), ""]
    return "\n".join(lines)


def write_cell(e, path):
    """The reference element as one VTK cell in VTK's node order, the
    points in the library's, so point data `node` is the library's number."""
    vtk = VTK[e.name]
    points = np.zeros((e.nnodes, 3))
    points[:, : e.dim] = e.nodes()
    cell = np.empty(e.nnodes, dtype=np.int64)
    cell[list(vtk.order)] = np.arange(e.nnodes)
    # meshio 5.0 writes and reads VTK's 15-node wedge and 13-node pyramid
    # but leaves them out of its table of cell dimensions, without which it
    # holds no such cell.
    topological_dimension.setdefault(vtk.name, e.dim)
    mesh = meshio.Mesh(points, [(vtk.name, cell[np.newaxis])],
                       point_data={"node": np.arange(1, e.nnodes + 1, dtype=np.int32)})
    # raw (uncompressed) binary: the same bytes whatever zlib compresses with
    meshio.write(path, mesh, file_format="vtu", compression=None)


def draw_all(folder):
    pin_matplotlib()
    os.makedirs(folder, exist_ok=True)
    pictures, degrees, faults = {}, {}, []
    for name in zunvek.NAMES:
        pictures[name] = f"{name}.svg"
        degrees[name], drawn = draw_element(zunvek.element(name),
                                            os.path.join(folder, pictures[name]))
        faults += drawn
        write_cell(zunvek.element(name), os.path.join(folder, f"{name}.vtu"))
    for slug, title, names in FAMILIES:
        with open(os.path.join(folder, f"{slug}.md"), "w") as out:
            out.write(family_page(title, names, pictures, degrees))
    with open(os.path.join(folder, "node-orders.md"), "w") as out:
        out.write(node_order_page())
    with open(os.path.join(folder, "README.md"), "w") as out:
        out.write(index_page(pictures))
    return faults


def report(faults):
    for fault in faults:
        print(fault)
    if faults:
        print("the layout of the atlas's labels needs work in scripts/draw_atlas.py")
    return bool(faults)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with docs/elements/ instead of writing it")
    args = parser.parse_args()
    atlas = os.path.normpath(ATLAS)
    if not args.check:
        return 1 if report(draw_all(atlas)) else 0
    with tempfile.TemporaryDirectory() as scratch:
        if report(draw_all(scratch)):
            return 1
        drawn = sorted(os.listdir(scratch))
        committed = sorted(f for f in os.listdir(atlas)
                           if f.endswith((".svg", ".md", ".vtu")))
        _, mismatch, errors = filecmp.cmpfiles(scratch, atlas, drawn, shallow=False)
        extra = sorted(set(committed) - set(drawn))
        if mismatch or errors or extra:
            for f in mismatch:
                print(f"differs from what the library draws: docs/elements/{f}")
            for f in errors:
                print(f"missing: docs/elements/{f}")
            for f in extra:
                print(f"not drawn by the script: docs/elements/{f}")
            print("redraw with scripts/draw_atlas.py and commit the result")
            return 1
    with open(os.path.join(atlas, "..", "README.md")) as readme:
        index = readme.read()
    unlinked = [f for f in drawn if f"elements/{f}" not in index]
    if unlinked:
        print("docs/README.md does not link: " + ", ".join(unlinked))
        return 1
    print(f"atlas current: {len(drawn)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
