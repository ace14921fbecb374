"""The node-order tables against the mesh-properties host's Gmsh table and
meshio's Gmsh-to-VTK permutations, and mesh_properties on files meshio
writes in both formats."""

import os
import re

import numpy as np
import pytest

import zunvek
from zunvek.node_orders import GMSH, VTK, from_library, to_library

SOURCE = os.environ.get("ZUNVEK_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), "..", ".."))


def test_tables_are_permutations_of_every_element():
    for table in (GMSH, VTK):
        assert set(table) == set(zunvek.NAMES)
        for name, other in table.items():
            assert sorted(other.order) == list(range(zunvek.element(name).nnodes))
            row = np.arange(100, 100 + len(other.order))
            np.testing.assert_array_equal(to_library(name, from_library(name, row,
                                                                        table), table),
                                          row)


def test_gmsh_table_is_the_hosts():
    path = os.path.join(SOURCE, "examples", "mesh_properties", "gmsh_node_order.cpp")
    if not os.path.exists(path):
        pytest.skip("the host's sources are not at hand")
    with open(path) as source:
        text = source.read()
    rows = re.findall(r'\{(\d+), "(eb\w+)", (\d+), \{([\d, ]+)\}\}', text)
    assert len(rows) == 13
    for gmsh_type, name, count, order in rows:
        assert GMSH[name].type_id == int(gmsh_type)
        assert GMSH[name].order == tuple(int(k) for k in order.split(","))
        assert len(GMSH[name].order) == int(count)


meshio = pytest.importorskip("meshio")


def test_vtk_table_is_gmsh_through_meshios_permutations():
    from meshio.gmsh.common import _gmsh_to_meshio_order, _meshio_to_gmsh_order
    for name in zunvek.NAMES:
        n = zunvek.element(name).nnodes
        library = np.arange(n)[np.newaxis]
        in_gmsh = from_library(name, library[0], GMSH)[np.newaxis]
        in_vtk = _gmsh_to_meshio_order(VTK[name].name, in_gmsh)
        np.testing.assert_array_equal(to_library(name, in_vtk[0], VTK), library[0])
        back = _meshio_to_gmsh_order(VTK[name].name, in_vtk)
        np.testing.assert_array_equal(back, in_gmsh)


def affine_mesh(name, scale):
    """One element, the reference element stretched by scale along x, its
    nodes listed in VTK's order."""
    e = zunvek.element(name)
    points = np.zeros((e.nnodes, 3))
    points[:, : e.dim] = e.nodes()
    points[:, 0] *= scale
    cell = from_library(name, np.arange(e.nnodes), VTK)
    return meshio.Mesh(points, [(VTK[name].name, cell[np.newaxis])])


@pytest.mark.parametrize("name", [n for n in zunvek.NAMES
                                  if zunvek.element(n).dim > 1])
@pytest.mark.parametrize("extension", [".vtu", ".msh"])
def test_mesh_properties_through_files(tmp_path, name, extension):
    # the file goes out and comes back through the same table, so this
    # checks the measuring; the tables themselves are checked above
    from meshio._mesh import topological_dimension
    if VTK[name].name not in topological_dimension:
        pytest.skip(f"this meshio cannot hold {VTK[name].name} cells")
    e = zunvek.element(name)
    path = str(tmp_path / ("one" + extension))
    options = {"file_format": "gmsh22", "binary": False} if extension == ".msh" else {}
    meshio.write(path, affine_mesh(name, 1.5), **options)
    result = zunvek.mesh_properties(path)
    entry = result["types"][name]
    expected = 1.5 * zunvek.quadrature.measure(e.cell)
    rule = entry["rule"]
    weights_error = 1e-8 if name == "ebpy13" else 1e-13
    assert entry["elements"] == 1
    assert abs(entry["measure"] - expected) <= weights_error * expected, rule
    assert entry["min_det"] == pytest.approx(entry["max_det"], rel=1e-12)
    assert entry["non_positive"] == 0 and entry["flagged"] == 0


def test_mesh_properties_lists_what_it_does_not_measure():
    mesh = meshio.Mesh(np.eye(3), [("line", np.array([[0, 1], [1, 2]])),
                                   ("triangle", np.array([[0, 1, 2]]))])
    result = zunvek.mesh_properties(mesh)
    assert result["not measured"] == {"line": 2}
    assert result["types"]["ebtr3"]["measure"] == pytest.approx(np.sqrt(3) / 2)


def test_mesh_properties_of_the_hosts_degenerate_fixture():
    # the same numbers as the mesh-properties host gives for this file
    path = os.path.join(SOURCE, "tests", "data", "mesh_properties",
                        "degenerate_tetrahedra.msh")
    if not os.path.exists(path):
        pytest.skip("the host's fixtures are not at hand")
    result = zunvek.mesh_properties(path)
    tet = result["types"]["ebte4"]
    assert (tet["elements"], tet["measure"], tet["min_det"], tet["max_det"],
            tet["non_positive"]) == (3, 0.0, -1.0, 1.0, 2)
    assert np.isnan(tet["centroid"]).all()
    assert result["not measured"] == {"vertex": 1, "triangle10": 1}
