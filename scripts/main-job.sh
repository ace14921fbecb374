#!/usr/bin/env bash
# The main job: build the libraries in Release, install them into
# build/install, and run the installed mesh-properties host on its embedded
# meshes (arguments are handed on: --refine N, --json, a .msh file, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
cmake --install build/release >/dev/null
exec build/install/bin/zunvek-mesh-properties "$@"
