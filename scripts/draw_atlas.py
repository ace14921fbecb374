#!/usr/bin/env python3
"""Draws the element atlas (docs/elements/) through the Python package, so
every picture shows what the library itself returns: node coordinates
(option 3), the nodes of every face and edge as the face and edge
evaluation places them, the built-in point tables and their measured
exactness, shape functions.

    scripts/draw_atlas.py            # rewrite docs/elements/
    scripts/draw_atlas.py --check    # draw into a scratch folder and fail
                                     # when anything differs from docs/elements/

Run it with an interpreter that has NumPy and matplotlib (Debian's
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

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.tri import Triangulation  # noqa: E402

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


def label_offset(screen, centre, size):
    d = screen - centre
    n = math.sqrt(d[0] * d[0] + d[1] * d[1])
    return d / n * size if n > 1e-9 else np.array([size, size])


def draw_geometry(ax, e):
    nodes = e.nodes()
    screen = plane(e, nodes)
    centre = screen.mean(axis=0)
    front, seen_edges, seen_nodes = visible_parts(e, nodes)
    span = np.ptp(screen, axis=0).max()
    sides = e.edges() if e.dim > 1 else []
    for s in sides:
        pts = screen[[n - 1 for n in (s.nodes[0], *s.nodes[2:], s.nodes[1])]]
        hidden = seen_edges is not None and s.iface not in seen_edges
        ax.plot(pts[:, 0], pts[:, 1], color="0.55" if hidden else "black",
                lw=0.9 if hidden else 1.4, ls=(0, (4, 3)) if hidden else "-",
                zorder=1)
        a, b = screen[s.nodes[0] - 1], screen[s.nodes[1] - 1]
        at = a + 0.3 * (b - a)
        off = label_offset(at, centre, 0.05 * span)
        ax.annotate("", xy=a + 0.4 * (b - a), xytext=a + 0.2 * (b - a),
                    arrowprops=dict(arrowstyle="->", color="tab:blue", lw=0.8))
        ax.text(*(at + off), f"e{-s.iface}", color="tab:blue", fontsize=7,
                ha="center", va="center", alpha=0.5 if hidden else 1.0)
    if e.dim == 1:
        ax.plot(screen[:2, 0], screen[:2, 1], color="black", lw=1.4, zorder=1)
    for f in (e.faces() if e.dim == 3 else []):
        at = screen[[n - 1 for n in f.nodes]].mean(axis=0)
        hidden = f.iface not in front
        ax.text(*at, f"f{f.iface}", color="tab:red", fontsize=8, ha="center",
                va="center", alpha=0.45 if hidden else 1.0,
                bbox=dict(boxstyle="round,pad=0.15", fc="white",
                          ec="tab:red", lw=0.6, alpha=0.6 if hidden else 0.9))
    for j, p in enumerate(screen, start=1):
        hidden = seen_nodes is not None and j not in seen_nodes
        colour = "0.5" if hidden else "black"
        ax.plot(*p, "o", ms=4.5, mfc="white" if hidden else "black", mec=colour,
                zorder=3)
        off = label_offset(p, centre, 0.055 * span)
        if e.dim == 1:
            off = np.array([0.0, 0.09 * span])
        ax.text(*(p + off), str(j), color=colour, fontsize=9, ha="center",
                va="center", fontweight="bold", zorder=4)
    # the node order of each side as its evaluation uses it, beside the drawing
    faces = [f"f{f.iface} {f.routine}: {' '.join(map(str, f.nodes))}"
             for f in (e.faces() if e.dim == 3 else [])]
    edges = [f"e{-s.iface}: {' '.join(map(str, s.nodes))}" for s in sides]
    for lines, x, align in ((edges, 0.0, "left"), (faces, 1.0, "right")):
        if lines:
            ax.text(x, 0.5, "\n".join(lines), transform=ax.transAxes, ha=align,
                    va="center", fontsize=6.5, family="DejaVu Sans Mono",
                    color="tab:red" if lines is faces else "tab:blue")
    ax.set_aspect("equal", adjustable="datalim")
    ax.axis("off")
    pad = 0.2 * span
    ax.set_xlim(screen[:, 0].min() - pad, screen[:, 0].max() + pad)
    ax.set_ylim(screen[:, 1].min() - pad, screen[:, 1].max() + pad)
    ax.set_title(f"{e.name}: {e.title}", fontsize=10)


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
        ax.contourf(x, [0, 0.25], np.vstack([v, v]), levels=levels, cmap="viridis",
                    extend="both")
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
            ax.tricontourf(t, v, levels=levels, cmap="viridis", extend="both")
            ax.tricontour(t, v, levels=levels, colors="black", linewidths=0.3)
        else:
            g = np.linspace(-1, 1, 41)
            xx, yy = np.meshgrid(g, g)
            v = e.shape(np.c_[xx.ravel(), yy.ravel()])[:, j].reshape(xx.shape)
            ax.contourf(xx, yy, v, levels=levels, cmap="viridis", extend="both")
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
    ax = fig.add_subplot(grid[0, :])
    draw_geometry(ax, e)
    for k, (rule, degree) in enumerate(zip(rules, degrees)):
        draw_rule(fig.add_subplot(grid[1, k]), e, rule, degree)
    for k, j in enumerate(functions):
        draw_function(fig.add_subplot(grid[2, k]), e, j)
    fig.savefig(path, format=fmt, metadata={"Date": None, "Creator": "zunvek atlas"}
                if fmt == "svg" else {}, dpi=110)
    plt.close(fig)
    return degrees


def fmt(x):
    return repr(float(x))


def element_section(e, degrees, picture):
    lines = [f"## {e.name}: {e.title}", "", f"![{e.name}]({picture})", ""]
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


def family_page(title, names, pictures, all_degrees):
    lines = [f"# {title}", "",
             "Drawn by `scripts/draw_atlas.py` through the Python package from",
             "what the library returns. Nodes are numbered as the library numbers",
             "them; edges `e` (arrow from the edge's first node to its second)",
             "and faces `f` as the face and edge evaluation (`iface` = k, -k)",
             "numbers them; hidden edges are dashed and hidden nodes hollow. Rule",
             "points are drawn with an area growing with their weight (hollow red:",
             "negative weight). The shape-function panels have contours from",
             "-0.25 to 1 in steps of 0.125 (viridis, yellow is 1).", ""]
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
    lines += ["- [Node orders of Gmsh and VTK](node-orders.md)", ""]
    return "\n".join(lines)


def draw_all(folder):
    pin_matplotlib()
    os.makedirs(folder, exist_ok=True)
    pictures, degrees = {}, {}
    for name in zunvek.NAMES:
        pictures[name] = f"{name}.svg"
        degrees[name] = draw_element(zunvek.element(name),
                                     os.path.join(folder, pictures[name]))
    for slug, title, names in FAMILIES:
        with open(os.path.join(folder, f"{slug}.md"), "w") as out:
            out.write(family_page(title, names, pictures, degrees))
    with open(os.path.join(folder, "node-orders.md"), "w") as out:
        out.write(node_order_page())
    with open(os.path.join(folder, "README.md"), "w") as out:
        out.write(index_page(pictures))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with docs/elements/ instead of writing it")
    args = parser.parse_args()
    atlas = os.path.normpath(ATLAS)
    if not args.check:
        draw_all(atlas)
        return 0
    with tempfile.TemporaryDirectory() as scratch:
        draw_all(scratch)
        drawn = sorted(os.listdir(scratch))
        committed = sorted(f for f in os.listdir(atlas)
                           if f.endswith((".svg", ".md")))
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
