#!/usr/bin/env bash
# The main job: build the libraries in Release, install them into
# build/install, run the installed elasticity host on its embedded problem
# (the cylinder sector, eight solid types, levels 1 to 3, open and closed
# ends), then the shell host on the shell obstacle course at its default
# meshes (4 to 32 per side, five surface types), then the shell host under
# large rotations on the cantilever rolled into a full circle by an end
# moment (the 8- and 9-node quadrilaterals, 16 x 1 elements, 20 load
# steps; the other three types fall short of that problem's targets at
# 16 x 1 for reasons the README measures, and `zunvek-shell --nonlinear`
# shows them); it ends with the
# checks of the three runs and exits with the worst of their statuses (1
# when a check fails, 3 when a load step cannot be completed).
# Arguments are handed on to the elasticity host (--refine N, --output
# FILE, ...). The mesh-properties host is installed beside them:
# build/install/bin/zunvek-mesh-properties.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh main
cmake --preset release >/dev/null
cmake --build --preset release
cmake --install build/release >/dev/null
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
status=0
build/install/bin/zunvek-elasticity "$@" | tee "$log/elasticity" || status=${PIPESTATUS[0]}
echo
shell_status=0
build/install/bin/zunvek-shell | tee "$log/shell" || shell_status=${PIPESTATUS[0]}
if [ "$shell_status" -gt "$status" ]; then status=$shell_status; fi
echo
rolled_status=0
build/install/bin/zunvek-shell --nonlinear --benchmark rolled-cantilever --type ebqu8 --type ebqu9 | tee "$log/rolled" || rolled_status=${PIPESTATUS[0]}
if [ "$rolled_status" -gt "$status" ]; then status=$rolled_status; fi
echo
for run in elasticity shell rolled; do
  name="zunvek-$run"
  [ "$run" = rolled ] && name="zunvek-shell --nonlinear (rolled cantilever)"
  echo "$name: $(grep '^Checks: ' "$log/$run" | tail -n 1 || echo 'no checks (see above)')"
done
exit "$status"
