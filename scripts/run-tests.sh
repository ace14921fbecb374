#!/usr/bin/env bash
# Build everything with the developer preset (warnings are errors, standard
# library assertions on) and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh tests
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev "$@"
