"""A run of the elasticity host that must fail: its exit status, and the
program's message, once (from the first rank alone under mpirun), within a
bounded time; with --absent, a file the run must not have left (an output
it could not finish). Usage:
elasticity_failure.py STATUS MESSAGE_REGEX [--absent FILE] --- CMD..."""
import re
import subprocess
import sys
from pathlib import Path


def main():
    status, pattern = int(sys.argv[1]), sys.argv[2]
    rest = sys.argv[3:]
    absent = None
    if rest[0] == "--absent":
        absent, rest = Path(rest[1]), rest[2:]
        absent.unlink(missing_ok=True)
    assert rest[0] == "---"
    command = rest[1:]
    done = subprocess.run(command, capture_output=True, timeout=120, check=False)
    err = done.stderr.decode(errors="replace")
    print(err)
    mine = [line for line in err.splitlines() if line.startswith("zunvek-elasticity: ")]
    assert done.returncode == status, f"exit status {done.returncode}, expected {status}"
    assert len(mine) == 1, f"the program's messages: {mine}"
    assert re.search(pattern, mine[0]), f"{mine[0]!r} does not match {pattern!r}"
    assert "PETSC ERROR" not in err, "PETSc's own handler printed"
    assert absent is None or not absent.exists(), f"{absent} was written"
    assert absent is None or not done.stdout, "results printed"


if __name__ == "__main__":
    main()
