#!/usr/bin/env bash
# Installs the Debian packages a set of steps needs and this machine lacks.
#
#   scripts/install-packages.sh main    the main job (Release build, hosts, solvers)
#   scripts/install-packages.sh tests   the README's test command
#   scripts/install-packages.sh ci      everything .ci/run uses
#
# Installed packages are left alone; nothing is asked for when all are
# there. Without root (and without sudo) the missing packages are listed and
# the build goes on: optional ones are then skipped at configure time.
set -euo pipefail

set_name=${1:-tests}

# Building the libraries, the hosts and the benchmarks.
build=(cmake ninja-build g++ libgtest-dev libbenchmark-dev liblapack-dev pkgconf)
# The hosts: Gmsh's reader and mesher, the elasticity host's serial solvers
# and OpenBLAS under them, PETSc with Open MPI for its distributed solve.
hosts=(libgmsh-dev libsuitesparse-dev libeigen3-dev libopenblas-dev petsc-dev libopenmpi-dev
       openmpi-bin)
# The test suite: the Fortran module and host, the Python package and its
# cross-check against basix, the atlas.
tests=(gfortran python3-numpy python3-pytest python3-basix python3-matplotlib
       python3-meshio python3-venv)
# CI's further stages: the Windows cross build run under Wine, clang with
# libFuzzer and the sanitizer runtimes, the ABI gate, valgrind, the API
# reference (Doxygen), the Debian packages (dpkg-shlibdeps, lintian), the
# Python wheel (pip, wheel).
ci=(g++-mingw-w64-x86-64 gfortran-mingw-w64-x86-64 wine64 clang libclang-rt-14-dev
    abigail-tools valgrind doxygen dpkg-dev lintian python3-pip python3-wheel)

case "$set_name" in
  main) wanted=("${build[@]}" "${hosts[@]}") ;;
  tests) wanted=("${build[@]}" "${hosts[@]}" "${tests[@]}") ;;
  ci) wanted=("${build[@]}" "${hosts[@]}" "${tests[@]}" "${ci[@]}") ;;
  *) echo "usage: $0 main|tests|ci" >&2; exit 2 ;;
esac

command -v dpkg >/dev/null 2>&1 || exit 0   # not Debian: the caller's packages
missing=()
for package in "${wanted[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
((${#missing[@]})) || exit 0

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "not installed (no root): ${missing[*]}" >&2
  exit 0
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"

# Installing OpenBLAS makes it the system's libblas.so.3 and liblapack.so.3
# for every program on the machine. The hosts link it by name where they
# want it; the system's choice goes back to the reference libraries, as
# before (where they are installed).
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
for link in blas/libblas.so.3 lapack/liblapack.so.3 blas/libblas.so lapack/liblapack.so; do
  path=/usr/lib/$arch/$link
  [[ -e $path ]] || continue
  "${as_root[@]}" update-alternatives --set "${link#*/}-$arch" "$path" >/dev/null
done
