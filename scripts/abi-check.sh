#!/usr/bin/env bash
# The ABI gate. Within one major version (the SONAME) no argument list and
# no layout of the two libraries may change. This builds them as released,
# with debug information (abi preset), describes them with abidw and
# compares the descriptions with the baseline in exports/abi/ through
# abidiff: any difference fails. The third description, of the signature
# library (cmake/ZunvekAbi.cmake), holds the type of every export of both
# export lists, including those abidw cannot tie to their definitions.
#
#   scripts/abi-check.sh            check against the baseline
#   scripts/abi-check.sh --update   write the current ABI as the new baseline
#
# Update the baseline only for a deliberate change of the interface (an
# export added, or a new major version), and commit it with that change.
set -euo pipefail
cd "$(dirname "$0")/.."

update=0
case "${1:-}" in
  "") ;;
  --update) update=1 ;;
  *) echo "usage: $0 [--update]" >&2; exit 2 ;;
esac

cmake --preset abi >/dev/null
cmake --build --preset abi

baseline=exports/abi
current=build/abi/abi/current
mkdir -p "$current"
libraries=(libZUNVekElemShared.so.1 libZUNVEKMathKernel.so.1 libzunvek_abi_signatures.so)
for library in "${libraries[@]}"; do
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs \
        --out-file "$current/${library%%.so*}.abi" "build/abi/$library"
done

# Every listed export has its type in the signature library's description.
listed=$(sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);[[:space:]]*$/\1/p' \
           exports/ZUNVekElemShared.map kernel/ZUNVEKMathKernel.map)
missing=0
for name in $listed; do
  if ! grep -q "<var-decl name='zunvek_signature_${name}' type-id=" \
         "$current/libzunvek_abi_signatures.abi"; then
    echo "abi-check: no signature described for the export $name" >&2
    missing=1
  fi
done
((missing == 0)) || exit 1

if ((update)); then
  mkdir -p "$baseline"
  cp "$current"/*.abi "$baseline/"
  echo "abi-check: baseline written to $baseline/ ($(echo $listed | wc -w) exports)"
  exit 0
fi

failed=0
for library in "${libraries[@]}"; do
  name=${library%%.so*}.abi
  if [[ ! -f "$baseline/$name" ]]; then
    echo "abi-check: no baseline $baseline/$name (scripts/abi-check.sh --update)" >&2
    failed=1
    continue
  fi
  if ! abidiff "$baseline/$name" "$current/$name"; then
    echo "abi-check: $library differs from its baseline $baseline/$name" >&2
    failed=1
  fi
done
if ((failed)); then
  echo "abi-check: FAILED (a deliberate change: scripts/abi-check.sh --update)" >&2
  exit 1
fi
echo "abi-check: the ABI of both libraries matches the baseline ($(echo $listed | wc -w) exports)"
