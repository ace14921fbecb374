"""A run of the elasticity host that must fail: its exit status, and the
program's message, once (from the first rank alone under mpirun), within a
bounded time. Usage: elasticity_failure.py STATUS MESSAGE_REGEX --- CMD..."""
import re
import subprocess
import sys


def main():
    status, pattern = int(sys.argv[1]), sys.argv[2]
    assert sys.argv[3] == "---"
    command = sys.argv[4:]
    done = subprocess.run(command, capture_output=True, timeout=120, check=False)
    err = done.stderr.decode(errors="replace")
    print(err)
    mine = [line for line in err.splitlines() if line.startswith("zunvek-elasticity: ")]
    assert done.returncode == status, f"exit status {done.returncode}, expected {status}"
    assert len(mine) == 1, f"the program's messages: {mine}"
    assert re.search(pattern, mine[0]), f"{mine[0]!r} does not match {pattern!r}"
    assert "PETSC ERROR" not in err, "PETSc's own handler printed"


if __name__ == "__main__":
    main()
