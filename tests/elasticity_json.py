"""The elasticity host's JSON: its shape, and (given a second command) the
agreement of two runs, such as PETSc on several ranks against the serial
solve. Usage: elasticity_json.py RELATIVE_TOLERANCE --- CMD... [--- CMD...]"""
import json
import subprocess
import sys


def run(command):
    done = subprocess.run(command, capture_output=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} exited {done.returncode}:\n{done.stderr.decode()}")
    return json.loads(done.stdout)


def check_shape(result):
    for key in ("material", "pressure", "inner_radius", "outer_radius", "cases"):
        assert key in result, key
    assert set(result["material"]) >= {"E", "nu"}
    for case in result["cases"]:
        assert case["load"] in ("open", "closed")
        for level in case["levels"]:
            for key in ("level", "elements", "dofs", "l2_error", "energy_error", "u_inner",
                        "assembly_s", "solve_s", "iterations"):
                assert key in level, key
            assert set(level["u_inner"]) == {"computed", "exact"}
    assert all(check["ok"] for check in result["checks"]), [c for c in result["checks"] if not c["ok"]]


def agree(a, b, tolerance):
    assert len(a["cases"]) == len(b["cases"])
    worst = 0.0
    for ca, cb in zip(a["cases"], b["cases"]):
        assert (ca["load"], ca["type"]) == (cb["load"], cb["type"])
        assert len(ca["levels"]) == len(cb["levels"]), (ca["type"], ca["load"])
        for la, lb in zip(ca["levels"], cb["levels"]):
            assert (la["elements"], la["dofs"]) == (lb["elements"], lb["dofs"])
            # The errors are relative already; the displacement is made so.
            worst = max(worst, abs(la["l2_error"] - lb["l2_error"]),
                        abs(la["energy_error"] - lb["energy_error"]),
                        abs(la["u_inner"]["computed"] - lb["u_inner"]["computed"])
                        / abs(lb["u_inner"]["computed"]))
    print(f"largest relative difference {worst:.2e} (tolerance {tolerance:g})")
    assert worst <= tolerance, worst


def main():
    tolerance = float(sys.argv[1])
    commands, current = [], None
    for arg in sys.argv[2:]:
        if arg == "---":
            current = []
            commands.append(current)
        else:
            current.append(arg)
    results = [run(c) for c in commands]
    for r in results:
        check_shape(r)
    for r in results[1:]:
        agree(r, results[0], tolerance)


if __name__ == "__main__":
    main()
