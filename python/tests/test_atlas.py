"""The element atlas (scripts/draw_atlas.py): every picture's labels clear of
each other and of the nodes, hidden faces labelled off the front faces, the
natural axes drawn, and the one-cell VTK files readable with the library's
node numbers on the right points."""

import os
import runpy
import types

import numpy as np
import pytest

import zunvek
from zunvek.node_orders import VTK

pytest.importorskip("matplotlib")
meshio = pytest.importorskip("meshio")

SOURCE = os.environ.get("ZUNVEK_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", ".."))


@pytest.fixture(scope="module")
def atlas():
    path = os.path.join(SOURCE, "scripts", "draw_atlas.py")
    if not os.path.exists(path):
        pytest.skip("the atlas script is not at hand")
    module = types.SimpleNamespace(**runpy.run_path(path, run_name="draw_atlas"))
    module.pin_matplotlib()
    return module


@pytest.mark.parametrize("name", zunvek.NAMES)
def test_every_picture_lays_out_its_labels_cleanly(atlas, name, tmp_path):
    _, faults = atlas.draw_element(zunvek.element(name), str(tmp_path / "e.svg"))
    assert faults == []


def geometry(atlas, name):
    import matplotlib.pyplot as plt
    fig = plt.figure(figsize=(8.2, 5.3))
    grid = fig.add_gridspec(2, 4, height_ratios=[3.6, 1.3])
    return atlas.draw_geometry(fig.add_subplot(grid[0, :]), zunvek.element(name))


def test_the_check_sees_overlaps_covered_nodes_and_misplaced_labels(atlas):
    # the faults the layout avoids, planted in a finished hexahedron
    layout = geometry(atlas, "ebhe20")
    assert atlas.layout_faults("ebhe20", layout) == []
    texts = {name: text for name, _, text in layout.labels}
    texts["e8"].set_position(texts["17"].get_position())
    texts["f1"].set_position((0.0, 0.0))    # the cube's centre, in front
    layout.labels = [(n, k, t) for n, k, t in layout.labels if n != "ζ"]
    faults = atlas.layout_faults("ebhe20", layout)
    assert "ebhe20: labels 17 and e8 overlap" in faults
    assert "ebhe20: hidden face f1 labelled on the front faces" in faults
    assert "ebhe20: natural axes drawn: ξ η" in faults


def test_a_label_on_a_node_or_off_the_panel_is_named(atlas):
    layout = geometry(atlas, "ebqu8")
    texts = {name: text for name, _, text in layout.labels}
    texts["e1"].set_position((0.0, -1.0))     # on node 5
    texts["e3"].set_position((40.0, 0.0))     # far right of the panel
    faults = atlas.layout_faults("ebqu8", layout)
    assert "ebqu8: label e1 covers node 5" in faults
    assert "ebqu8: label e3 leaves its panel" in faults


@pytest.mark.parametrize("name", zunvek.NAMES)
def test_one_cell_file_holds_the_element_numbered_as_the_library(atlas, name,
                                                                 tmp_path):
    e = zunvek.element(name)
    path = str(tmp_path / f"{name}.vtu")
    atlas.write_cell(e, path)
    mesh = meshio.read(path)
    assert [c.type for c in mesh.cells] == [VTK[name].name]
    cell = mesh.cells[0].data[0]
    np.testing.assert_array_equal(mesh.point_data["node"], np.arange(1, e.nnodes + 1))
    # VTK's k-th node of the cell is the library's node order.index(k)
    for j in range(e.nnodes):
        point = mesh.points[cell[VTK[name].order[j]]]
        np.testing.assert_array_equal(point[: e.dim], e.nodes()[j])
        assert mesh.point_data["node"][cell[VTK[name].order[j]]] == j + 1
