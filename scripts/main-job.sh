#!/usr/bin/env bash
# The main job: build the libraries in Release, install them into
# build/install, and run the example host against the installed tree.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
cmake --install build/release >/dev/null
exec build/install/bin/zunvek-demo "$@"
