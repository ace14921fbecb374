#!/usr/bin/env python3
"""Instructions per element-point of the in-cache hexahedron road, counted
by valgrind's callgrind: a stable figure beside the timings.

    python3 bench/callgrind_per_element.py [--binary build/release/bench/zunvek_bench]
                                           [--block 256] [--per-call]

Runs mapping_in_cache/hex20/<block> under callgrind and divides the
instructions spent inside ebudnx and ebux (the kernel's vector routines they
call included) by the element-points those calls processed: calls times the
block size (every point of the rule is one call of each).

With --per-call the kernel beside the binary that forwards e_daxpy and
e_dzero to the stand-in's (libzunvek_bench_forwarding_kernel.so) is
preloaded, so that every Jacobian update is a kernel call, as with any
kernel but the stand-in's own (the forwarding adds a jump per call).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def parse(path):
    """Inclusive instruction counts and call counts per function name."""
    names = {}          # compressed id -> name, for fn= and cfn=
    inclusive = {}      # name -> instructions in calls to it
    calls = {}          # name -> number of calls
    current_call = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line)
            if m:
                ident, name = m.group(1), m.group(2)
                if name is not None:
                    names[ident] = name
                if line.startswith("cfn="):
                    current_call = names[ident]
                continue
            m = re.match(r"^calls=(\d+)", line)
            if m and current_call is not None:
                calls[current_call] = calls.get(current_call, 0) + int(m.group(1))
                pending = current_call
                cost = next(f).split()
                inclusive[pending] = inclusive.get(pending, 0) + int(cost[1])
                current_call = None
    return inclusive, calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default="build/release/bench/zunvek_bench")
    parser.add_argument("--block", type=int, default=256)
    parser.add_argument("--per-call", action="store_true")
    args = parser.parse_args()
    env = dict(os.environ)
    if args.per_call:
        env["LD_PRELOAD"] = os.path.join(os.path.dirname(os.path.abspath(args.binary)),
                                         "libzunvek_bench_forwarding_kernel.so")
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                        args.binary, "--benchmark_filter=^mapping_in_cache/hex20/%d$" % args.block,
                        "--benchmark_min_time=0.2"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        inclusive, calls = parse(out)
    total = 0
    element_points = None
    for routine in ("ebudnx", "ebux"):
        # The exported routine is an indirect function: the calls land on
        # the path the resolver chose, zunvek::<path>::mapping::<routine>.
        matching = [n for n in inclusive if re.search(r"::mapping::%s\(" % routine, n)]
        if not matching:
            print("no calls of %s found" % routine)
            return 1
        instructions = sum(inclusive[n] for n in matching)
        count = sum(calls[n] for n in matching)
        total += instructions
        element_points = count * args.block
        print("%-7s %s: %d calls, %.1f instructions per element-point" %
              (routine, ", ".join(sorted(set(n.split("::")[1] for n in matching))), count,
               instructions / element_points))
    print("total   %.1f instructions per element-point (20-node hexahedra, blocks of %d, %s)" %
          (total / element_points, args.block,
           "every update a kernel call" if args.per_call else "as bound"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
