"""The elasticity host's parts under MPI.

  elasticity_parts.py ranks CMD... [--- CMD...]
      every level of each CMD's JSON (a PETSc run on several ranks) held in parts:
      no rank holds 40 % of the nodes or more, nor on the embedded meshes
      (cut in slabs of the angle) of the end cap's coupling nodes, the top
      face's, and elements and rows per rank within 5 % of the mean. A mesh
      file's parts are PT-Scotch's, which need not share the top face out.
  elasticity_parts.py pieces SERIAL.vtu PARALLEL.pvtu --- SERIAL_CMD... --- PARALLEL_CMD...
      the .pvtu and its pieces, read back, hold the serial file's points,
      cells and fields at both (to the solver's tolerance).
Needs NumPy and meshio for pieces (Debian's /usr/bin/python3)."""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def run(command):
    done = subprocess.run(command, capture_output=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} exited {done.returncode}:\n{done.stderr.decode()}")
    return done.stdout


def check_ranks(commands):
    for command in commands:
        check_ranks_of(command)


def check_ranks_of(command):
    result = json.loads(run(command))
    seen = 0
    for case in result["cases"]:
        for level in case["levels"]:
            spread = level["ranks"]
            assert spread["ranks"] > 1, spread
            for what in ("nodes", "coupling_nodes") if case["source"] == "embedded" else ("nodes",):
                held = spread[what + "_max"] / spread[what + "_total"]
                assert held < 0.4, (case["type"], level["level"], what, held)
            for what in ("elements", "dofs"):
                balance = spread[what + "_max"] / spread[what + "_mean"]
                assert balance <= 1.05, (case["type"], level["level"], what, balance)
            seen += 1
    assert seen > 0
    assert all(check["ok"] for check in result["checks"])


def check_pieces(serial_file, parallel_file, serial_command, parallel_command):
    import meshio
    import numpy

    run(serial_command)
    run(parallel_command)
    serial = meshio.read(serial_file)
    root = ElementTree.parse(parallel_file).getroot()
    sources = [p.get("Source") for p in root.iter("Piece")]
    assert len(sources) > 1, sources
    pieces = [meshio.read(Path(parallel_file).parent / s) for s in sources]
    # Points by position (every node lies on the exact geometry, so equal
    # positions are equal bits in every piece).
    where = {tuple(p): i for i, p in enumerate(serial.points)}
    scale = {n: numpy.abs(serial.point_data[n]).max() for n in serial.point_data}
    # Cells by their points, with their fields' values.
    def cell_values(mesh, points_of):
        out = {}
        for b, block in enumerate(mesh.cells):
            for row, cell in enumerate(block.data):
                key = tuple(sorted(points_of[i] for i in cell))
                out[key] = {n: mesh.cell_data[n][b][row] for n in mesh.cell_data}
        return out

    serial_cells = cell_values(serial, range(len(serial.points)))
    cell_scale = {n: max(numpy.abs(v).max() for v in serial.cell_data[n]) for n in serial.cell_data}
    covered = numpy.zeros(len(serial.points), dtype=bool)
    cells = 0
    for piece in pieces:
        index = numpy.array([where[tuple(p)] for p in piece.points])
        covered[index] = True
        for name, values in serial.point_data.items():
            difference = numpy.abs(piece.point_data[name] - values[index]).max() / scale[name]
            assert difference < 1e-7, (name, difference)
        for key, fields in cell_values(piece, index).items():
            for name, value in serial_cells[key].items():
                difference = numpy.abs(fields[name] - value).max() / cell_scale[name]
                assert difference < 1e-7, (name, difference)
        cells += sum(len(block.data) for block in piece.cells)
    assert covered.all(), "points of the serial mesh in no piece"
    assert cells == sum(len(block.data) for block in serial.cells), cells
    assert set(serial.point_data) | set(serial.cell_data) >= set(piece.point_data) | set(piece.cell_data)


if __name__ == "__main__":
    if sys.argv[1] == "ranks":
        commands = [[]]
        for arg in sys.argv[2:]:
            if arg == "---":
                commands.append([])
            else:
                commands[-1].append(arg)
        check_ranks(commands)
    else:
        serial_file, parallel_file = sys.argv[2], sys.argv[3]
        rest = sys.argv[5:]
        split = rest.index("---")
        check_pieces(serial_file, parallel_file, rest[:split], rest[split + 1:])
