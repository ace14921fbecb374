#!/usr/bin/env python3
"""The performance figures of the block routines, from one run of the
benchmark binary: speed-ups over the per-element references, fractions of
the machine's limits measured in the same run, block sizes that are powers
of two against the sizes 8 above, and thread scaling.

    python3 bench/report.py [--binary build/release/bench/zunvek_bench]
                            [--repetitions 5] [--json results.json]

The raw results go to --json, by default bench_results.json beside the
binary (in the build tree, not in the checkout).

Every figure is the median over the repetitions. The machine's limits are
machine_peak_mul_add/avx512 (where the CPU has it) and /avx2 (flop/s) and
machine_triad (bytes/s).

The mapping's figures (targets 1 to 3) come from the paired timer
(zunvek_bench_paired beside the binary, or --paired), whose ratios are
timed with both sides alternating in one process; it runs twice, as the
libraries are bound and with the forwarding kernel beside it preloaded,
so that every Jacobian update is a kernel call, and both columns are shown.
"""
import argparse
import json
import os
import subprocess
import sys

FILTER = ("machine_|mapping_in_cache|mapping_streaming|mapping_threads|"
          "run_ebim|run_ebit")


def run(binary, repetitions, json_path):
    env = dict(os.environ, OMP_PROC_BIND="close", OMP_PLACES="cores")
    done = subprocess.run([binary, "--benchmark_filter=" + FILTER,
                           "--benchmark_repetitions=%d" % repetitions,
                           "--benchmark_report_aggregates_only=true",
                           "--benchmark_format=console",
                           "--benchmark_out_format=json",
                           "--benchmark_out=" + json_path],
                          env=env, stdout=subprocess.DEVNULL)
    # A failed cross-check makes the binary exit with status 1: no figure
    # of that run counts.
    if done.returncode != 0:
        sys.exit("%s exited with status %d (a cross-check failed, see its "
                 "output above): no figures" % (binary, done.returncode))
    with open(json_path) as f:
        results = json.load(f)
    failed = [b["name"] for b in results["benchmarks"] if b.get("error_occurred")]
    if failed:
        sys.exit("stopped with an error: %s: no figures" % ", ".join(failed))
    return results


def paired_figures(binary, rounds, preload=None):
    """The paired timer's figures, one dict per line of its output."""
    env = dict(os.environ)
    if preload is not None:
        env["LD_PRELOAD"] = preload
    out = subprocess.run([binary, "--rounds", str(rounds)], env=env, check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def print_paired(binary, rounds):
    forwarding = os.path.join(os.path.dirname(os.path.abspath(binary)),
                              "libzunvek_bench_forwarding_kernel.so")
    bound = paired_figures(binary, rounds)
    calls = paired_figures(binary, rounds, forwarding) if os.path.exists(forwarding) else []
    per_call = {f["figure"]: f["value"] for f in calls}
    width = max(len(f["figure"]) for f in bound)
    print()
    print("paired (%s --rounds %d; per call: LD_PRELOAD=%s)" % (binary, rounds, forwarding))
    print("%-6s %-*s %8s %8s %6s  met" % ("target", width, "figure", "bound", "per call", "goal"))
    for f in bound:
        other = per_call.get(f["figure"])
        print("%-6d %-*s %8.2f %8s %6.2f  %s" % (
            f["target"], width, f["figure"], f["value"],
            "-" if other is None else "%.2f" % other, f["goal"],
            "yes" if f["value"] >= f["goal"] else "NO"))


def medians(results):
    out = {}
    for b in results["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        out[name] = b
    return out


def counter(m, name, key):
    b = m.get(name)
    return None if b is None else b.get(key)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default="build/release/bench/zunvek_bench")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--json", default=None)
    parser.add_argument("--paired", default=None)
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    if args.paired is None:
        args.paired = os.path.join(os.path.dirname(os.path.abspath(args.binary)),
                                   "zunvek_bench_paired")
    if args.json is None:
        args.json = os.path.join(os.path.dirname(os.path.abspath(args.binary)),
                                 "bench_results.json")
    m = medians(run(args.binary, args.repetitions, args.json))
    rows = []

    def row(target, figure, goal, what):
        ok = figure is not None and figure >= goal
        rows.append((target, what, figure, goal, "yes" if ok else "NO"))

    triad = counter(m, "machine_triad/real_time", "bytes/s")
    for width in ("avx512", "avx2"):
        peak = counter(m, "machine_peak_mul_add/" + width, "flop/s")
        if peak is not None:
            print("peak multiply-and-add rate (%-6s): %.1f Gflop/s" % (width, peak / 1e9))
    print("triad bandwidth (one thread):        %.1f GB/s" % (triad / 1e9))

    # Targets 1 to 3, the mapping: timed in pairs (see print_paired).
    print_paired(args.paired, args.rounds)

    for routine in ("ebimrf", "ebitrf", "ebitri", "ebimcl"):
        for kind in ("tri6", "quad8"):
            for nel in (64, 72, 1024, 1032, 4096):
                lib = counter(m, "run_%s/%s_library/%d" % (routine, kind, nel), "items_per_second")
                ref = counter(m, "run_%s/%s_reference/%d" % (routine, kind, nel), "items_per_second")
                if lib is not None and ref is not None:
                    row(6, lib / ref, 3.0, "%s %s nel %d: x reference" % (routine, kind, nel))

    one = counter(m, "mapping_threads/1/real_time", "element-points/s")
    for name, b in sorted(m.items(), key=lambda kv: kv[1].get("threads", 0)):
        if name.startswith("mapping_threads/") and b.get("threads", 1) > 1:
            t = b["threads"]
            row(7, b["element-points/s"] / (t * one), 0.8, "%d threads: of %d x one thread" % (t, t))

    width = max(len(r[1]) for r in rows)
    print()
    print("%-6s %-*s %8s %6s  met" % ("target", width, "figure", "value", "goal"))
    for target, what, figure, goal, ok in rows:
        print("%-6d %-*s %8.2f %6.2f  %s" % (target, width, what, figure, goal, ok))
    return 0


if __name__ == "__main__":
    sys.exit(main())
