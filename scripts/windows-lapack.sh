#!/usr/bin/env bash
# Makes the liblapack.dll that the cross-built ZUNVEKMathKernel.dll loads,
# for running the Windows DLLs under Wine: the LAPACK routines the kernel
# DLL imports from it, and every routine they need in turn, cross-compiled
# with mingw-w64's gfortran from the reference LAPACK of Debian's source
# package (its upstream tarball). The Fortran and GCC runtimes are linked
# in statically, so the DLL needs nothing but the system's own DLLs.
#
#   scripts/windows-lapack.sh <ZUNVEKMathKernel.dll> <output folder>
#
# writes <output folder>/liblapack.dll (beside the kernel DLL, where a
# Windows host puts it, when the folders are the same) and keeps its work in
# <output folder>/liblapack-build/. The source is fetched there with
# `apt-get source --download-only lapack` (which needs deb-src entries in
# apt's sources) unless ZUNVEK_LAPACK_SOURCE names the tarball or an
# unpacked tree.
# Needs gfortran-mingw-w64-x86-64 and binutils-mingw-w64-x86-64.
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 <ZUNVEKMathKernel.dll> <output folder>" >&2
  exit 2
fi
kernel_dll=$1
out=$2
triplet=x86_64-w64-mingw32
fc=${triplet}-gfortran
objdump=${triplet}-objdump
nm=${triplet}-nm
for tool in "$fc" "$objdump" "$nm"; do
  command -v "$tool" >/dev/null || { echo "windows-lapack: $tool not found" >&2; exit 1; }
done
mkdir -p "$out/liblapack-build"
out=$(cd "$out" && pwd)
work=$out/liblapack-build

# What the kernel DLL imports from the LAPACK DLL.
dll_name=liblapack.dll
wanted=$("$objdump" -p "$kernel_dll" | awk -v dll="$dll_name" '
  /DLL Name:/ { inside = ($3 == dll); next }
  inside && NF == 0 { inside = 0 }
  inside && $NF ~ /^[a-z][a-z0-9_]*_$/ { print $NF }')
if [[ -z "$wanted" ]]; then
  echo "windows-lapack: $kernel_dll imports nothing from $dll_name" >&2
  exit 1
fi

# The reference LAPACK source tree.
source=${ZUNVEK_LAPACK_SOURCE:-}
if [[ -z "$source" ]]; then
  source=$(ls "$work"/lapack_*.orig.tar.* 2>/dev/null | head -n 1 || true)
  if [[ -z "$source" ]]; then
    if ! (cd "$work" && apt-get source --download-only lapack >"$work/fetch.log" 2>&1); then
      cat "$work/fetch.log" >&2
      echo "windows-lapack: could not fetch Debian's lapack source package" \
           "(apt needs deb-src entries; or set ZUNVEK_LAPACK_SOURCE)" >&2
      exit 1
    fi
    source=$(ls "$work"/lapack_*.orig.tar.* | head -n 1)
  fi
fi
if [[ -d "$source" ]]; then
  tree=$source
else
  rm -rf "$work/source"
  mkdir -p "$work/source"
  tar -xf "$source" -C "$work/source" --strip-components=1
  tree=$work/source
fi

# A routine's source file: LAPACK first, then BLAS, then the machine
# constants of INSTALL/.
source_of() {
  local routine=$1 folder extension
  for folder in SRC BLAS/SRC INSTALL; do
    for extension in f f90 F90; do
      if [[ -f "$tree/$folder/$routine.$extension" ]]; then
        echo "$tree/$folder/$routine.$extension"
        return 0
      fi
    done
  done
  return 1
}

objects=$work/objects
rm -rf "$objects"
mkdir -p "$objects"
flags=(-O2 -frecursive -ffp-contract=off -J "$objects" -I "$objects")
compile() {
  "$fc" "${flags[@]}" -c "$1" -o "$objects/$(basename "${1%.*}").o"
}
# The modules some routines use come first.
for module in la_constants.f90 la_xisnan.F90; do
  compile "$tree/SRC/$module"
done

# Compile the wanted routines, then whatever their objects leave undefined
# that LAPACK or BLAS defines, until nothing new is needed.
declare -A done=()
queue=$wanted
while [[ -n "$queue" ]]; do
  next=""
  for symbol in $queue; do
    routine=${symbol%_}
    [[ -n "${done[$routine]:-}" ]] && continue
    done[$routine]=1
    file=$(source_of "$routine") || {
      echo "windows-lapack: no source for $symbol" >&2
      exit 1
    }
    compile "$file"
    next+=" $("$nm" -u "$objects/$(basename "${file%.*}").o" |
               awk '$NF ~ /^[a-z][a-z0-9]*_$/ { print $NF }')"
  done
  queue=""
  for symbol in $next; do
    routine=${symbol%_}
    if [[ -z "${done[$routine]:-}" ]] && source_of "$routine" >/dev/null; then
      queue+=" $symbol"
    fi
  done
done

"$fc" -shared -static -o "$out/$dll_name" "$objects"/*.o
echo "windows-lapack: $out/$dll_name (${#done[@]} routines for:" $wanted")"
