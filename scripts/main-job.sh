#!/usr/bin/env bash
# The main job: build the libraries in Release, install them into
# build/install, and run the installed elasticity host on its embedded
# problem (the cylinder sector, eight solid types, levels 1 to 3, open and
# closed ends); it ends with its checks and exits 1 when one fails.
# Arguments are handed on (--refine N, --json, --output FILE, ...). The
# mesh-properties host is installed beside it: build/install/bin/zunvek-mesh-properties.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh main
cmake --preset release >/dev/null
cmake --build --preset release
cmake --install build/release >/dev/null
exec build/install/bin/zunvek-elasticity "$@"
