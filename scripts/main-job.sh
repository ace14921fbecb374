#!/usr/bin/env bash
# The main job: build the libraries in Release, install them into
# build/install, run the installed elasticity host on its embedded problem
# (the cylinder sector, eight solid types, levels 1 to 3, open and closed
# ends), then the shell host on the shell obstacle course at its default
# meshes (4 to 32 per side, five surface types); it ends with both hosts'
# checks and exits with the worse of their statuses (1 when a check fails).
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
for host in elasticity shell; do
  echo "zunvek-$host: $(grep '^Checks: ' "$log/$host" | tail -n 1 || echo 'no checks (see above)')"
done
exit "$status"
