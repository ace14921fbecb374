"""The elasticity host's --output read back by meshio: every solid type of
the run in the file, the same four fields under the same names in .vtu and
.msh, and the same values in both."""

import os
import subprocess

import numpy as np
import pytest

meshio = pytest.importorskip("meshio")

BINARY = os.environ.get("ZUNVEK_BINARY_DIR", "")
PROGRAM = os.path.join(BINARY, "examples", "elasticity", "zunvek-elasticity")
SOLIDS = {"tetra", "tetra10", "wedge", "wedge15", "pyramid", "pyramid13",
          "hexahedron", "hexahedron20"}
FIELDS = ({"displacement_open", "displacement_closed"},
          {"stress_open", "stress_closed"})


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    if not os.access(PROGRAM, os.X_OK):
        pytest.skip("the elasticity host is not built")
    from meshio._mesh import topological_dimension
    # meshio 5.0 reads VTK's and Gmsh's 15-node wedge and 13-node pyramid
    # but leaves them out of its table of cell dimensions, without which
    # it holds no such cell.
    for name in ("wedge15", "pyramid13"):
        topological_dimension.setdefault(name, 3)
    folder = tmp_path_factory.mktemp("fields")
    formats = ["vtu"]
    # --help lists the formats this build writes: "FILE ends in .vtu (...)"
    if ".msh (" in subprocess.run([PROGRAM, "--help"], capture_output=True,
                                  text=True).stdout:
        formats.append("msh")
    meshes = {}
    for ext in formats:
        path = str(folder / f"u.{ext}")
        run = subprocess.run([PROGRAM, "--refine", "1", "--output", path],
                             capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr
        meshes[ext] = meshio.read(path)
    return meshes


def test_every_solid_type_and_field_reads_back(written):
    for ext, mesh in written.items():
        assert {c.type for c in mesh.cells} == SOLIDS, ext
        assert FIELDS[0] <= set(mesh.point_data), ext
        assert FIELDS[1] <= set(mesh.cell_data), ext


def test_both_formats_hold_the_same_fields(written):
    if "msh" not in written:
        pytest.skip("this build writes no .msh")
    vtu, msh = written["vtu"], written["msh"]
    np.testing.assert_allclose(vtu.points, msh.points, rtol=1e-15, atol=1e-15)
    for name in FIELDS[0]:
        np.testing.assert_allclose(vtu.point_data[name], msh.point_data[name],
                                   rtol=1e-15, atol=0)
    for name in FIELDS[1]:
        for a, b in zip(vtu.cell_data[name], msh.cell_data[name]):
            t = b.reshape(-1, 3, 3)   # Gmsh's full tensor, VTK's six in its order
            six = np.c_[t[:, 0, 0], t[:, 1, 1], t[:, 2, 2], t[:, 0, 1], t[:, 1, 2],
                        t[:, 0, 2]]
            np.testing.assert_allclose(a, six, rtol=1e-15, atol=1e-15)
