"""A model's run under PETSc against the serial one: the same sizes, energies,
largest displacement and stress, reactions and reference-point motions to a
relative tolerance, and every check holding in both.
Usage: elasticity_models.py RELATIVE_TOLERANCE --- SERIAL_CMD... --- PARALLEL_CMD..."""
import json
import subprocess
import sys


def run(command):
    done = subprocess.run(command, capture_output=True, check=False, timeout=240)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} exited {done.returncode}:\n{done.stderr.decode()}")
    return json.loads(done.stdout)


def difference(a, b, floor=0.0):
    """Largest difference of two numbers or vectors relative to b's size (or
    to floor, where that is larger: a moment that balances to rounding)."""
    a, b = (a, b) if isinstance(a, list) else ([a], [b])
    scale = max([abs(v) for v in b] + [floor])
    return max(abs(x - y) for x, y in zip(a, b)) / scale if scale > 0 else max(abs(x) for x in a)


def agree(serial, parallel, tolerance):
    assert parallel["solver"] == "petsc", parallel["solver"]
    assert len(serial["levels"]) == len(parallel["levels"]) > 0
    worst = 0.0
    for a, b in zip(parallel["levels"], serial["levels"]):
        for key in ("elements", "nodes", "dofs", "types"):
            assert a[key] == b[key], (key, a[key], b[key])
        for key in ("energy", "strain_energy", "largest_displacement", "largest_von_mises",
                    "reaction_force"):
            worst = max(worst, difference(a[key], b[key]))
        force = max(abs(v) for v in b["reaction_force"])
        worst = max(worst, difference(a["reaction_moment"], b["reaction_moment"], force))
        assert len(a["couplings"]) == len(b["couplings"])
        for ca, cb in zip(a["couplings"], b["couplings"]):
            worst = max(worst, difference(ca["translation"], cb["translation"]),
                        difference(ca["rotation"], cb["rotation"]))
    for result in (serial, parallel):
        failed = [c["what"] for c in result["checks"] if not c["ok"]]
        assert not failed, failed
    assert len(serial["checks"]) == len(parallel["checks"])
    print(f"largest relative difference {worst:.2e} (tolerance {tolerance:g})")
    assert worst <= tolerance, worst


def main():
    tolerance = float(sys.argv[1])
    rest = sys.argv[3:]
    split = rest.index("---")
    agree(run(rest[:split]), run(rest[split + 1:]), tolerance)


if __name__ == "__main__":
    main()
